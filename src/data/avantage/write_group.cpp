#include "data/avantage/write_group.h"

namespace lumbra::avantage {

WriteGroup::WriteGroup() = default;
WriteGroup::~WriteGroup() = default;

}  // namespace lumbra::avantage
