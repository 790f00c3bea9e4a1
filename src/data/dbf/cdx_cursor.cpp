/*
 * A cursor walking one CdxTag's entries in logical order. It honours an optional key scope (low_,
 * high_), an optional filter and, when hideDeleted_ is set, the hiding of deleted records. first,
 * last, seek and seekEntry pick a starting tag position, and settle moves from it to the nearest
 * accepted entry in scope. next, prev and skip step from the current entry. The cursor keeps its
 * entry's key, record number and the tag's change count, so here() can find the entry again after
 * writes, while step counts pages entered to detect a page chain that loops.
 */
#include "data/dbf/cdx_cursor.h"

#include "data/dbf/cdx_error.h"

#include <cstring>

namespace lumbra::dbf {

CdxCursor::CdxCursor(CdxTag &tag, const RecordSource *records) : tag_(tag), records_(records) {}

CdxPosition CdxCursor::here()
{
    // Writes since the last move may have moved our key to another page.
    if (valid_ && seenChanges_ != tag_.changeCount()) {
        // Finds the same key and record again. If that entry is gone, lowerBound lands on the
        // first key not below the saved one.
        pos_ = tag_.find(key_, recno_);
        if (!pos_.valid())
            pos_ = tag_.lowerBound(key_);
        seenChanges_ = tag_.changeCount();
        placed();
    }
    return pos_;
}

CdxPosition CdxCursor::stepPhys(CdxPosition p, bool forward)
{
    // Logical forward is physical backward on a descending tag.
    return forward != tag_.isDescending() ? tag_.nextPosition(p) : tag_.prevPosition(p);
}

CdxPosition CdxCursor::step(CdxPosition p, bool forward)
{
    // Changing direction restarts the page count, since the walk may legitimately revisit pages.
    if (forward != walkingForward_) {
        walkingForward_ = forward;
        pagesEntered_ = 0;
    }
    const CdxPosition q = stepPhys(p, forward);
    // A file of 10 pages allows 11 page entries in one direction. One more means the chain
    // revisits pages, so the walk throws instead of looping forever.
    if (q.valid() && q.page != p.page
        && ++pagesEntered_ > tag_.file().device().size() / kCdxPageSize + 1)
        throw CdxError(tag_.file().fileName(),
                       "étiquette " + tag_.name() + " : chaîne de pages en boucle");
    return q;
}

void CdxCursor::placed()
{
    pagesEntered_ = 0;
}

// Compares only as many bytes as the shorter string holds. Bound "DU" therefore equals key
// "DUPONT", and a bound acts as a prefix.
int CdxCursor::compareBound(const std::string &key, const std::string &bound) const
{
    return compareKeys(tag_.collation(), reinterpret_cast<const std::uint8_t *>(key.data()),
                       reinterpret_cast<const std::uint8_t *>(bound.data()),
                       std::min(bound.size(), key.size()));
}

bool CdxCursor::accepted(std::uint32_t recno)
{
    if (!filter_ && !hideDeleted_)
        return true;
    // A filter or the hiding of deleted records needs record access, which is required rather than
    // skipped.
    if (!records_)
        throw CdxError(tag_.name(), "filtre sans accès aux enregistrements");
    // A record that cannot be read is treated as not accepted.
    if (!records_->readRecord(recno, record_))
        return false;
    // A '*' in the first byte of a DBF record marks it deleted.
    if (hideDeleted_ && !record_.empty() && record_[0] == '*')
        return false;
    return !filter_ || filter_->test(record_.data());
}

bool CdxCursor::set(CdxPosition p)
{
    // Records the entry's key, record number and the current change count so here() can relocate
    // it. An invalid position clears them.
    pos_ = p;
    seenChanges_ = tag_.changeCount();
    valid_ = p.valid();
    if (valid_) {
        key_ = tag_.keyAt(p);
        recno_ = tag_.recnoAt(p);
    } else {
        key_.clear();
        recno_ = 0;
    }
    return valid_;
}

bool CdxCursor::sameFirstLevel(const std::string &key, const std::string &bound) const
{
    // Always false under Machine, whose order is purely bytewise, so nothing past a bound can come
    // back into scope.
    return tag_.collation() != Collation::Machine
           && comparePrimary(tag_.collation(), reinterpret_cast<const std::uint8_t *>(key.data()),
                             reinterpret_cast<const std::uint8_t *>(bound.data()),
                             std::min(bound.size(), key.size()))
                  == 0;
}

CdxPosition CdxCursor::pastFirstLevel(CdxPosition p, const std::string &bound)
{
    // Physically forward, whatever the tag's direction.
    while (p.valid() && sameFirstLevel(tag_.keyAt(p), bound))
        p = step(p, !tag_.isDescending());
    return p;
}

bool CdxCursor::settle(CdxPosition p, bool forward)
{
    // From p, moving in the given logical direction, find an accepted record in scope.
    const bool rising = forward != tag_.isDescending();
    for (; p.valid(); p = step(p, forward)) {
        const std::string k = tag_.keyAt(p);
        const bool below = low_ && compareBound(k, *low_) < 0;
        const bool above = high_ && compareBound(k, *high_) > 0;
        if (below || above) {
            // Past the scope; but keys alike at the first level follow all their
            // bytes, so one beyond the bound by its leading bytes alone may be
            // followed by one within it ("ÉTHIER ÇA", "ETHIER LUC").
            if ((rising ? above : below) && !sameFirstLevel(k, rising ? *high_ : *low_))
                break;
            continue;
        }
        if (accepted(tag_.recnoAt(p)))
            return set(p);
    }
    // No accepted entry is left in scope, so the cursor becomes invalid.
    return set({});
}

bool CdxCursor::first()
{
    placed();
    if (low_ && !tag_.isDescending())
        return settle(tag_.lowerBound(*low_), true);
    if (high_ && tag_.isDescending()) {
        // On a descending tag, the logical first entry in scope is the physically last key not
        // above high_. Every key sharing high_'s first level is passed first, then one step back
        // is taken.
        CdxPosition p = pastFirstLevel(tag_.upperBound(*high_), *high_);
        // When nothing lies past those keys, the tag's last position is the start.
        return settle(p.valid() ? tag_.prevPosition(p) : tag_.lastPosition(), true);
    }
    return settle(tag_.isDescending() ? tag_.lastPosition() : tag_.firstPosition(), true);
}

bool CdxCursor::last()
{
    placed();
    if (high_ && !tag_.isDescending()) {
        // The mirror of first() for an ascending tag: the last key not above high_, found the same
        // way.
        CdxPosition p = pastFirstLevel(tag_.upperBound(*high_), *high_);
        return settle(p.valid() ? tag_.prevPosition(p) : tag_.lastPosition(), false);
    }
    if (low_ && tag_.isDescending())
        return settle(tag_.lowerBound(*low_), false);
    return settle(tag_.isDescending() ? tag_.firstPosition() : tag_.lastPosition(), false);
}

bool CdxCursor::next()
{
    // An invalid cursor stays invalid. A positioning call is needed first.
    if (!valid_)
        return false;
    // here() relocates the entry if writes moved it since the last move.
    return settle(step(here(), true), true);
}

bool CdxCursor::prev()
{
    if (!valid_)
        return false;
    return settle(step(here(), false), false);
}

bool CdxCursor::skip(long n)
{
    // Stops at the first step that fails, which leaves the cursor invalid. With n equal to 0, the
    // current validity is returned.
    for (; n > 0; --n)
        if (!next())
            return false;
    for (; n < 0; ++n)
        if (!prev())
            return false;
    return valid_;
}

bool CdxCursor::seek(const std::string &key, bool soft)
{
    placed();
    CdxPosition p;
    if (!tag_.isDescending()) {
        p = tag_.lowerBound(key);
    } else {
        // Logically first among keys <= key: the physically last of them.
        CdxPosition after = tag_.upperBound(key);
        p = after.valid() ? tag_.prevPosition(after) : tag_.lastPosition();
    }
    settle(p, true);
    // Found only when the settled entry's leading bytes equal the key.
    bool found = valid_ && tag_.comparePrefixAt(pos_, key) == 0;
    if (!found && valid_ && tag_.collation() != Collation::Machine
        && key.size() < tag_.keyLength()) {
        // Keys alike at the first level are ordered by all their bytes, not by their
        // leading ones: "ÉTHIER ÇA" comes before "ETHIER LUC". Look through them all
        // for one whose leading bytes are the key's.
        const std::size_t n = key.size();
        const auto *want = reinterpret_cast<const std::uint8_t *>(key.data());
        // Scans forward from the settled entry while the first level still matches the key's
        // leading bytes.
        for (CdxPosition q = step(pos_, true); q.valid(); q = step(q, true)) {
            const std::string k = tag_.keyAt(q);
            const auto *have = reinterpret_cast<const std::uint8_t *>(k.data());
            if (comparePrimary(tag_.collation(), have, want, n) != 0)
                break;
            const bool inScope = !(low_ && compareBound(k, *low_) < 0)
                                 && !(high_ && compareBound(k, *high_) > 0);
            if (std::memcmp(have, want, n) == 0 && inScope && accepted(tag_.recnoAt(q))) {
                found = set(q);
                break;
            }
        }
    }
    // A soft seek leaves the cursor on the entry it settled on. A hard one invalidates the cursor.
    if (!found && !soft)
        set({});
    return found;
}

bool CdxCursor::seekEntry(const std::string &key, std::uint32_t recno)
{
    const CdxPosition p = tag_.find(key, recno);
    placed();
    // On failure, the cursor's previous position and validity are kept. Only the page count has
    // been reset.
    if (!p.valid() || (low_ && compareBound(key, *low_) < 0)
        || (high_ && compareBound(key, *high_) > 0) || !accepted(recno))
        return false;
    return set(p);
}

void CdxCursor::setScope(const std::string &low, const std::string &high)
{
    // The scope is not applied until the next positioning or step. The current entry is left as it
    // is.
    low_ = low;
    high_ = high;
}

void CdxCursor::clearScope()
{
    low_.reset();
    high_.reset();
}

void CdxCursor::setFilter(const std::string &expression)
{
    filter_ = Expression::compile(expression, tag_.file().layout());
}

void CdxCursor::clearFilter() { filter_.reset(); }

}  // namespace lumbra::dbf
