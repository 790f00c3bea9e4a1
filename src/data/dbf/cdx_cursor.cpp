#include "data/dbf/cdx_cursor.h"

#include "data/dbf/cdx_error.h"

#include <cstring>

namespace lumbra::dbf {

CdxCursor::CdxCursor(CdxTag &tag, const RecordSource *records) : m_tag(tag), m_records(records) {}

CdxPosition CdxCursor::here()
{
    // Writes since the last move may have moved our key to another page.
    if (m_valid && m_seenChanges != m_tag.changeCount()) {
        m_pos = m_tag.find(m_key, m_recno);
        if (!m_pos.valid())
            m_pos = m_tag.lowerBound(m_key);
        m_seenChanges = m_tag.changeCount();
    }
    return m_pos;
}

CdxPosition CdxCursor::stepPhys(CdxPosition p, bool forward)
{
    // Logical forward is physical backward on a descending tag.
    return forward != m_tag.isDescending() ? m_tag.nextPosition(p) : m_tag.prevPosition(p);
}

int CdxCursor::compareBound(const std::string &key, const std::string &bound) const
{
    return compareKeys(m_tag.collation(), reinterpret_cast<const std::uint8_t *>(key.data()),
                       reinterpret_cast<const std::uint8_t *>(bound.data()),
                       std::min(bound.size(), key.size()));
}

bool CdxCursor::accepted(std::uint32_t recno)
{
    if (!m_filter && !m_hideDeleted)
        return true;
    if (!m_records)
        throw CdxError(m_tag.name(), "filtre sans accès aux enregistrements");
    if (!m_records->readRecord(recno, m_record))
        return false;
    if (m_hideDeleted && !m_record.empty() && m_record[0] == '*')
        return false;
    return !m_filter || m_filter->test(m_record.data());
}

bool CdxCursor::set(CdxPosition p)
{
    m_pos = p;
    m_seenChanges = m_tag.changeCount();
    m_valid = p.valid();
    if (m_valid) {
        m_key = m_tag.keyAt(p);
        m_recno = m_tag.recnoAt(p);
    } else {
        m_key.clear();
        m_recno = 0;
    }
    return m_valid;
}

bool CdxCursor::sameFirstLevel(const std::string &key, const std::string &bound) const
{
    return m_tag.collation() != Collation::Machine
           && comparePrimary(m_tag.collation(), reinterpret_cast<const std::uint8_t *>(key.data()),
                             reinterpret_cast<const std::uint8_t *>(bound.data()),
                             std::min(bound.size(), key.size()))
                  == 0;
}

CdxPosition CdxCursor::pastFirstLevel(CdxPosition p, const std::string &bound)
{
    while (p.valid() && sameFirstLevel(m_tag.keyAt(p), bound))
        p = m_tag.nextPosition(p);
    return p;
}

bool CdxCursor::settle(CdxPosition p, bool forward)
{
    // From p, moving in the given logical direction, find an accepted record in scope.
    const bool rising = forward != m_tag.isDescending();
    for (; p.valid(); p = stepPhys(p, forward)) {
        const std::string k = m_tag.keyAt(p);
        const bool below = m_low && compareBound(k, *m_low) < 0;
        const bool above = m_high && compareBound(k, *m_high) > 0;
        if (below || above) {
            // Past the scope; but keys alike at the first level follow all their
            // bytes, so one beyond the bound by its leading bytes alone may be
            // followed by one within it ("ÉTHIER ÇA", "ETHIER LUC").
            if ((rising ? above : below) && !sameFirstLevel(k, rising ? *m_high : *m_low))
                break;
            continue;
        }
        if (accepted(m_tag.recnoAt(p)))
            return set(p);
    }
    return set({});
}

bool CdxCursor::first()
{
    if (m_low && !m_tag.isDescending())
        return settle(m_tag.lowerBound(*m_low), true);
    if (m_high && m_tag.isDescending()) {
        CdxPosition p = pastFirstLevel(m_tag.upperBound(*m_high), *m_high);
        return settle(p.valid() ? m_tag.prevPosition(p) : m_tag.lastPosition(), true);
    }
    return settle(m_tag.isDescending() ? m_tag.lastPosition() : m_tag.firstPosition(), true);
}

bool CdxCursor::last()
{
    if (m_high && !m_tag.isDescending()) {
        CdxPosition p = pastFirstLevel(m_tag.upperBound(*m_high), *m_high);
        return settle(p.valid() ? m_tag.prevPosition(p) : m_tag.lastPosition(), false);
    }
    if (m_low && m_tag.isDescending())
        return settle(m_tag.lowerBound(*m_low), false);
    return settle(m_tag.isDescending() ? m_tag.firstPosition() : m_tag.lastPosition(), false);
}

bool CdxCursor::next()
{
    if (!m_valid)
        return false;
    return settle(stepPhys(here(), true), true);
}

bool CdxCursor::prev()
{
    if (!m_valid)
        return false;
    return settle(stepPhys(here(), false), false);
}

bool CdxCursor::skip(long n)
{
    for (; n > 0; --n)
        if (!next())
            return false;
    for (; n < 0; ++n)
        if (!prev())
            return false;
    return m_valid;
}

bool CdxCursor::seek(const std::string &key, bool soft)
{
    CdxPosition p;
    if (!m_tag.isDescending()) {
        p = m_tag.lowerBound(key);
    } else {
        // Logically first among keys <= key: the physically last of them.
        CdxPosition after = m_tag.upperBound(key);
        p = after.valid() ? m_tag.prevPosition(after) : m_tag.lastPosition();
    }
    settle(p, true);
    bool found = m_valid && m_tag.comparePrefixAt(m_pos, key) == 0;
    if (!found && m_valid && m_tag.collation() != Collation::Machine
        && key.size() < m_tag.keyLength()) {
        // Keys alike at the first level are ordered by all their bytes, not by their
        // leading ones: "ÉTHIER ÇA" comes before "ETHIER LUC". Look through them all
        // for one whose leading bytes are the key's.
        const std::size_t n = key.size();
        const auto *want = reinterpret_cast<const std::uint8_t *>(key.data());
        for (CdxPosition q = stepPhys(m_pos, true); q.valid(); q = stepPhys(q, true)) {
            const std::string k = m_tag.keyAt(q);
            const auto *have = reinterpret_cast<const std::uint8_t *>(k.data());
            if (comparePrimary(m_tag.collation(), have, want, n) != 0)
                break;
            const bool inScope = !(m_low && compareBound(k, *m_low) < 0)
                                 && !(m_high && compareBound(k, *m_high) > 0);
            if (std::memcmp(have, want, n) == 0 && inScope && accepted(m_tag.recnoAt(q))) {
                found = set(q);
                break;
            }
        }
    }
    if (!found && !soft)
        set({});
    return found;
}

bool CdxCursor::seekEntry(const std::string &key, std::uint32_t recno)
{
    const CdxPosition p = m_tag.find(key, recno);
    if (!p.valid() || (m_low && compareBound(key, *m_low) < 0)
        || (m_high && compareBound(key, *m_high) > 0) || !accepted(recno))
        return false;
    return set(p);
}

void CdxCursor::setScope(const std::string &low, const std::string &high)
{
    m_low = low;
    m_high = high;
}

void CdxCursor::clearScope()
{
    m_low.reset();
    m_high.reset();
}

void CdxCursor::setFilter(const std::string &expression)
{
    m_filter = Expression::compile(expression, m_tag.file().layout());
}

void CdxCursor::clearFilter() { m_filter.reset(); }

}  // namespace lumbra::dbf
