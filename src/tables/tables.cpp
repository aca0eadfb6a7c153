// Tables as the rest of the filter sees them: the table array's lifetime,
// resuming a table at the start of a read call, and the current column's
// width. Until tables are measured no record is ever filled: there is no
// cell map to free, no description to resume, and no rule can be inside a
// measured cell, so the page width stands in for the column's.
#include "tables/tables.h"

#include "frame/arrays.h"

namespace hf {

void DestroyCellMap(TableRecord *table) { table->cellMap = nullptr; }

void InitTables(Proc *proc) { InitArray(&proc->tableArray, sizeof(TableRecord), 1); }

void FreeTables(Proc *proc) {
  // The records in use come first; the first one never started ends them.
  for (uint32_t i = 0;; ++i) {
    auto *table = static_cast<TableRecord *>(ArrayGet(&proc->tableArray, i));
    if (!table || table->startPos == 0) break;
    DestroyCellMap(table);
  }
  FreeArray(&proc->tableArray);
}

bool ResumeTable(Proc *) { return false; }

int32_t CurrentColumnWidth(Proc *) { return kPageWidth; }

}  // namespace hf
