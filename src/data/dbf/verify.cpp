/*
 * Checks a compound index file's page trees, key order and, when a record source is given, each
 * tag's content against the table records, and collects the results in a VerifyReport. verifyIndex
 * walks the directory tag first and then every tag, each with its own TagChecker. All checkers
 * share one set of used page offsets, so a page reached from two trees, or twice in one tree, is
 * reported. For each tag, walk gathers the leaf entries, checkOrder compares neighbouring entries,
 * and checkContent recomputes the key of every record; a walk that fails skips the other two
 * checks. The free list is then followed, and pages that are neither used nor free are counted as
 * a note, while verifyTableHeader separately checks a table header's lengths against its file
 * size.
 */
#include "data/dbf/verify.h"

#include "data/dbf/byte_order.h"
#include "data/dbf/cdx_error.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace lumbra::dbf {

namespace {

// Compared with count_, which counts every problem a TagChecker raises, so after the first 20 the
// later problems are still counted but not stored.
constexpr std::size_t kMaxReported = 20;  // per tag and kind, so a ruined file stays readable

// Holds references to the file, the tag, the page set shared by all checkers of one verifyIndex
// call, and the report, so a checker must not outlive any of them.
class TagChecker {
public:
    TagChecker(CdxFile &file, CdxTag &tag, std::set<std::uint32_t> &usedPages,
               VerifyReport &report)
        : file_(file), tag_(tag), used_(usedPages), report_(report) {}

    // Walks the tree level by level; returns the leaf entries in order.
    bool walk(std::vector<std::pair<std::string, std::uint32_t>> &entries)
    {
        // Each pass of the outer loop handles one tree level from left to right, starting at the
        // root, and gathers the children of the branch pages into below for the next pass.
        std::vector<std::uint32_t> levelPages{tag_.rootPage()};
        for (int depth = 0; !levelPages.empty(); ++depth) {
            // A tree this deep is rejected outright; because problem returns false, verifyIndex
            // then skips the order and content checks for this tag.
            if (depth > 32)
                return problem("arbre de plus de 32 niveaux");
            std::vector<std::uint32_t> below;
            bool leafLevel = false;
            for (std::size_t i = 0; i < levelPages.size(); ++i) {
                const std::uint32_t off = levelPages[i];
                // insert fails when the offset was already seen in this tree, in the directory, in
                // another tag or among the reserved tag header pages, which also stops cycles
                // between branch pages.
                if (!used_.insert(off).second)
                    return problem("page " + std::to_string(off) + " atteinte deux fois");
                CdxNode &n = file_.node(off, tag_);
                // The first page of a level decides whether the level holds leaves, and every
                // other page must agree, so all leaves sit at one depth.
                if (i == 0)
                    leafLevel = n.leaf;
                if (n.leaf != leafLevel)
                    return problem("feuilles à des profondeurs différentes (page "
                                   + std::to_string(off) + ")");
                // Only the page at depth 0 may carry the root flag; this check and the neighbour
                // check below report a problem but let the walk go on.
                if (n.root != (depth == 0))
                    problem("page " + std::to_string(off) + " : indicateur de racine faux");
                // The sibling links must follow the level's left-to-right order as built from the
                // parents: for the level [A,B,C], B must have left A and right C, and the two ends
                // must point to kCdxNoPage.
                const std::uint32_t wantLeft = i == 0 ? kCdxNoPage : levelPages[i - 1];
                const std::uint32_t wantRight =
                    i + 1 == levelPages.size() ? kCdxNoPage : levelPages[i + 1];
                if (n.left != wantLeft || n.right != wantRight)
                    problem("page " + std::to_string(off) + " : voisins " + pageName(n.left)
                            + "/" + pageName(n.right) + " au lieu de " + pageName(wantLeft)
                            + "/" + pageName(wantRight));
                // An empty page is accepted only as a root leaf, which is a tag holding no keys.
                if (n.count() == 0 && !(depth == 0 && n.leaf))
                    problem("page " + std::to_string(off) + " vide");
                // Leaf keys are copied as raw keyLen-byte strings together with their record
                // numbers; since every leaf is on one level and pages are visited in parent order,
                // entries come out in tree order.
                if (n.leaf) {
                    for (std::size_t k = 0; k < n.count(); ++k)
                        entries.emplace_back(
                            std::string(reinterpret_cast<const char *>(n.key(k)), n.keyLen),
                            n.recnos[k]);
                    continue;
                }
                // Each branch entry's key and record number must equal the last entry of its
                // child; an empty child is left out of this check and is not walked at the next
                // level.
                for (std::size_t k = 0; k < n.count(); ++k) {
                    CdxNode &child = file_.node(n.children[k], tag_);
                    if (child.count() == 0)
                        continue;
                    const std::size_t last = child.count() - 1;
                    if (child.recnos[last] != n.recnos[k]
                        || std::memcmp(child.key(last), n.key(k), n.keyLen) != 0)
                        problem("page " + std::to_string(off) + " entrée " + std::to_string(k)
                                + " : séparateur différent de la dernière clé de la page "
                                + std::to_string(child.offset));
                    below.push_back(n.children[k]);
                }
            }
            levelPages = std::move(below);
        }
        // Returns true even when problems that do not stop the walk were reported; only the early
        // returns through problem give false.
        return true;
    }

    // Entries must rise strictly by key under the tag's comparison, with equal keys ordered by
    // ascending record number, so equal keys for records 7 then 5 are out of order; in a unique
    // tag, equal keys that are in order are reported as a duplicate instead.
    void checkOrder(const std::vector<std::pair<std::string, std::uint32_t>> &entries)
    {
        for (std::size_t i = 1; i < entries.size(); ++i) {
            const auto &a = entries[i - 1];
            const auto &b = entries[i];
            // compareKeys receives only pointers, so both strings must hold the tag's full key
            // length, as walk builds them.
            const int c = tag_.compareKeys(reinterpret_cast<const std::uint8_t *>(a.first.data()),
                                            reinterpret_cast<const std::uint8_t *>(b.first.data()));
            if (c > 0 || (c == 0 && a.second >= b.second))
                problem("clés hors d'ordre (" + std::string(collationName(tag_.collation()))
                        + ") : enregistrement " + std::to_string(a.second) + " avant "
                        + std::to_string(b.second));
            else if (c == 0 && tag_.isUnique())
                problem("clé en double dans une étiquette unique : enregistrements "
                        + std::to_string(a.second) + " et " + std::to_string(b.second));
        }
    }

    // Indexes the entries by record number, then reads every record from 1 to recordCount, tests
    // it against the tag's FOR condition and compares its recomputed key with its entry.
    void checkContent(const std::vector<std::pair<std::string, std::uint32_t>> &entries,
                      const RecordSource &records)
    {
        // A tag whose expression cannot be evaluated gets a note instead of a problem, so it does
        // not make the report fail.
        if (!tag_.unsupportedReason().empty()) {
            report_.notes.push_back("étiquette " + tag_.name()
                                     + " : contenu non vérifié, " + tag_.unsupportedReason());
            return;
        }
        const std::uint32_t count = records.recordCount();
        std::map<std::uint32_t, std::string> actual;
        for (const auto &[key, recno] : entries) {
            // Record numbers are 1-based. For a record that appears twice, actual keeps the key of
            // its first entry.
            if (recno == 0 || recno > count)
                problem("clé d'un enregistrement " + std::to_string(recno)
                        + " qui n'existe pas");
            else if (!actual.emplace(recno, key).second)
                problem("enregistrement " + std::to_string(recno) + " présent deux fois");
        }
        std::set<std::string> uniqueKeys;
        std::vector<std::uint8_t> rec;
        for (std::uint32_t r = 1; r <= count; ++r) {
            // The first unreadable record ends the loop, so the records after it are not checked.
            if (!records.readRecord(r, rec)) {
                problem("enregistrement " + std::to_string(r) + " illisible");
                break;
            }
            bool in = false;
            std::string key;
            // A key or FOR expression that throws stops this tag's content check after a single
            // problem instead of raising one problem per record.
            try {
                in = tag_.includes(rec.data());
                key = tag_.keyOf(rec.data());
            } catch (const std::exception &e) {
                problem(std::string("calcul de clé impossible : ") + e.what());
                return;
            }
            const auto it = actual.find(r);
            // A unique tag holds one record per key value, so a record missing from it is normal.
            // Only an entry whose record fails FOR or has a different key is wrong, and the keys
            // of included records are gathered for the check after the loop.
            if (tag_.isUnique()) {
                // One entry per distinct key, held by a record that has that key.
                if (in)
                    uniqueKeys.insert(key);
                if (it != actual.end() && (!in || it->second != key))
                    problem("enregistrement " + std::to_string(r) + " indexé sous une autre clé");
                continue;
            }
            // In an ordinary tag each included record must be present under its current key, and
            // each excluded record must be absent.
            if (in && it == actual.end())
                problem("enregistrement " + std::to_string(r) + " absent");
            else if (!in && it != actual.end())
                problem("enregistrement " + std::to_string(r)
                        + " présent alors que sa condition FOR est fausse");
            else if (in && it->second != key)
                problem("enregistrement " + std::to_string(r) + " indexé sous une clé périmée");
        }
        // Every key value of an included record must appear in at least one entry; one missing
        // value is reported once, however many are missing.
        if (tag_.isUnique()) {
            std::set<std::string> present;
            for (const auto &[recno, key] : actual)
                present.insert(key);
            for (const std::string &k : uniqueKeys)
                if (!present.count(k)) {
                    problem("une valeur de clé n'est plus représentée dans l'étiquette unique");
                    break;
                }
        }
    }

    // Always returns false, so a caller can write return problem(...) to report a fault and stop
    // in one step; each stored message is prefixed with the tag's name.
    bool problem(const std::string &what)
    {
        if (++count_ <= kMaxReported)
            report_.problems.push_back("étiquette " + tag_.name() + " : " + what);
        return false;
    }

private:
    static std::string pageName(std::uint32_t p)
    {
        return p == kCdxNoPage ? "aucune" : std::to_string(p);
    }

    CdxFile &file_;
    CdxTag &tag_;
    // Shared across every checker of one verifyIndex call; this is what lets page reuse between
    // trees be detected.
    std::set<std::uint32_t> &used_;
    VerifyReport &report_;
    // Counts this checker's problems, including those past kMaxReported that are not stored.
    std::size_t count_ = 0;
};

}  // namespace

// records may be null, and then only structure and order are checked. A DbfError thrown inside one
// tag becomes that tag's problem and the next tag is checked; one thrown anywhere else ends the
// check with what was gathered so far.
VerifyReport verifyIndex(CdxFile &index, const RecordSource *records)
{
    VerifyReport report;
    std::set<std::uint32_t> used;
    try {
        std::vector<std::pair<std::string, std::uint32_t>> dirEntries;
        // The directory's entries are not examined, but walking it puts its pages in used before
        // the tag trees are walked.
        TagChecker dir(index, index.directory(), used, report);
        dir.walk(dirEntries);
        // Each tag header takes two pages, the one at headerOffset and the next; marking both
        // makes a tag tree that reaches them report that page as reached twice.
        for (const auto &t : index.tags()) {
            used.insert(t->headerOffset());
            used.insert(t->headerOffset() + static_cast<std::uint32_t>(kCdxPageSize));
        }
        for (const auto &t : index.tags()) {
            TagChecker check(index, *t, used, report);
            std::vector<std::pair<std::string, std::uint32_t>> entries;
            try {
                // A failed walk leaves entries incomplete, so order and content are not checked
                // for that tag.
                if (!check.walk(entries))
                    continue;
                check.checkOrder(entries);
                if (records)
                    check.checkContent(entries, *records);
            } catch (const DbfError &e) {
                check.problem(e.problem());
            }
        }
        // Free list: pages in the file, not used by a tag, no loop.
        std::set<std::uint32_t> freePages;
        // Each free page holds the offset of the next one in its first four little-endian bytes;
        // either 0 or kCdxNoPage ends the list.
        std::uint32_t p = index.freeListHead();
        while (p != kCdxNoPage && p != 0) {
            // A link must be page aligned, must not lie inside the file header, and must end
            // within the file.
            if (p % kCdxPageSize != 0 || p < kCdxHeaderSize || p + kCdxPageSize > index.fileSize()) {
                report.problems.push_back("liste des pages libres : page " + std::to_string(p)
                                          + " hors du fichier");
                break;
            }
            // A page already used by a tree, or already seen in this list, ends the walk;
            // freePages is what detects a loop.
            if (used.count(p) || !freePages.insert(p).second) {
                report.problems.push_back("liste des pages libres : page " + std::to_string(p)
                                          + (used.count(p) ? " encore utilisée" : " en boucle"));
                break;
            }
            std::uint8_t next[4];
            index.readPage(p, next, 4);
            p = bytes::le32(next);
        }
        std::size_t orphans = 0;
        // Counts every page-sized slot after the header that no tree, tag header or free list
        // claims; this is only a note, so report.ok() is not affected.
        for (std::uint64_t off = kCdxHeaderSize; off + kCdxPageSize <= index.fileSize();
             off += kCdxPageSize)
            if (!used.count(static_cast<std::uint32_t>(off))
                && !freePages.count(static_cast<std::uint32_t>(off)))
                ++orphans;
        if (orphans > 0)
            report.notes.push_back(std::to_string(orphans)
                                   + " page(s) ni utilisée(s) ni dans la liste libre");
    } catch (const DbfError &e) {
        report.problems.push_back(e.problem());
    }
    return report;
}

// The file must hold the header plus recordCount records, with one extra byte tolerated. For
// example, headerLength 264 with 10 records of 50 bytes expects 764: a 765-byte file passes, a
// 766-byte one reports 2 extra bytes, and a 700-byte one reports room for (700-264)/50 = 8
// records.
VerifyReport verifyTableHeader(const DbfHeaderInfo &info)
{
    VerifyReport report;
    const std::uint64_t expected = info.headerLength
        + static_cast<std::uint64_t>(info.recordCount) * info.layout.recordLength;
    if (info.fileSize < expected)
        report.problems.push_back("la table annonce " + std::to_string(info.recordCount)
                                  + " enregistrements mais sa longueur n'en contient que "
                                  + std::to_string((info.fileSize - std::min<std::uint64_t>(
                                                        info.fileSize, info.headerLength))
                                                   / info.layout.recordLength));
    else if (info.fileSize > expected + 1)
        report.problems.push_back("la table est plus longue que ses "
                                  + std::to_string(info.recordCount) + " enregistrements ("
                                  + std::to_string(info.fileSize - expected)
                                  + " octets de trop)");
    // Starts at 1 for the delete-flag byte that comes before the fields in each record.
    std::uint32_t sum = 1;
    for (const FieldInfo &f : info.layout.fields)
        sum += f.length;
    if (sum != info.layout.recordLength)
        report.problems.push_back("somme des longueurs de champs " + std::to_string(sum)
                                  + " différente de la longueur d'enregistrement "
                                  + std::to_string(info.layout.recordLength));
    return report;
}

}  // namespace lumbra::dbf
