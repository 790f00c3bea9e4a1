#pragma once

// Navigation over one tag in its logical order (descending tags backwards), with
// an optional scope of keys, a filter expression and hidden deleted records.

#include "data/dbf/cdx_file.h"

#include <optional>
#include <string>

namespace lumbra::dbf {

/// A position in a tag, as a table's current order uses it.
class CdxCursor {
public:
    explicit CdxCursor(CdxTag &tag, const RecordSource *records = nullptr);

    bool first();
    bool last();
    bool next();
    bool prev();
    /// Moves n records (negative: backwards); false when it ran off an end.
    bool skip(long n);
    /// Goes to the first record whose key starts with key (a search key of the tag,
    /// possibly shorter than the key). Without a match: soft seeks stay on the next
    /// key in order (or at the end); hard seeks go to the end. Returns the match.
    bool seek(const std::string &key, bool soft = false);
    /// Stands on the entry (key, recno) itself, found in one descent, when it lies in
    /// the scope and is accepted; otherwise returns false and leaves the cursor as it was.
    bool seekEntry(const std::string &key, std::uint32_t recno);

    /// Keeps navigation within keys whose leading bytes lie in [low, high].
    void setScope(const std::string &low, const std::string &high);
    void clearScope();
    /// Skips records for which the expression is false (needs a RecordSource).
    void setFilter(const std::string &expression);
    void clearFilter();
    /// Skips records whose delete flag is set (needs a RecordSource).
    void setHideDeleted(bool hide) { hideDeleted_ = hide; }

    bool eof() const { return !valid_; }
    std::uint32_t recno() const { return valid_ ? recno_ : 0; }
    const std::string &key() const { return key_; }

private:
    CdxPosition here();
    CdxPosition stepPhys(CdxPosition p, bool forward);
    /// stepPhys, counting the pages entered in one direction since the cursor was
    /// last placed: more than the file holds means a sibling chain running in a
    /// circle, which would otherwise be walked for ever.
    CdxPosition step(CdxPosition p, bool forward);
    void placed();
    int compareBound(const std::string &key, const std::string &bound) const;
    /// Whether key and bound are alike at the collation's first level (never under MACHINE).
    bool sameFirstLevel(const std::string &key, const std::string &bound) const;
    /// The first position from p whose key is not alike bound at the first level.
    CdxPosition pastFirstLevel(CdxPosition p, const std::string &bound);
    bool accepted(std::uint32_t recno);
    bool settle(CdxPosition p, bool forward);
    bool set(CdxPosition p);

    CdxTag &tag_;
    const RecordSource *records_;
    std::optional<std::string> low_, high_;
    std::optional<Expression> filter_;
    bool hideDeleted_ = false;
    bool valid_ = false;
    std::string key_;
    std::uint32_t recno_ = 0;
    CdxPosition pos_;
    std::uint64_t seenChanges_ = 0;
    std::uint64_t pagesEntered_ = 0;
    bool walkingForward_ = true;
    std::vector<std::uint8_t> record_;
};

}  // namespace lumbra::dbf
