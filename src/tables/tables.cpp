// Table storage. Cell maps are made by the table pre-scan; a record without
// one has nothing to free.
#include "tables/tables.h"

namespace hf {

void DestroyCellMap(TableRecord *table) { table->cellMap = nullptr; }

}  // namespace hf
