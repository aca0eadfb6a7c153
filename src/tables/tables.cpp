// Tables as the rest of the filter sees them: the table array's lifetime,
// resuming a table's description at the start of a read call, the current
// column's width, and the table tags that a table nested too deep takes
// with it.
#include "tables/tables.h"

#include "frame/arrays.h"
#include "frame/so.h"
#include "input/stream.h"
#include "lexer/vocab.h"
#include "tables/tables_int.h"

namespace hf {

void InitTables(Proc *proc) {
  FreeTableIndex(proc);  // it indexed the previous stream's tables
  InitArray(&proc->tableArray, sizeof(TableRecord), 1);
  proc->ignoredTables = 0;
}

void FreeTables(Proc *proc) {
  // The records in use come first; the first one never started ends them.
  for (uint32_t i = 0;; ++i) {
    TableRecord *table = TableAt(i, proc);
    if (!table || table->startPos == 0) break;
    ReleaseTableStorage(table);
    DestroyRowStateLog(table);
  }
  FreeArray(&proc->tableArray);
  FreeTableIndex(proc);
  FreeTableScans(proc);
}

bool ResumeTable(Proc *proc) {
  const TableRecord *table = CurrentTableRecord(proc);
  if (!table || proc->save.tableResumePos != table->startPos) return false;
  // A description that stopped after a row goes on without a new table.
  if (proc->save.describedRows == 0) {
    const VwTableFormat format = {};
    SoTableBegin(proc);
    SoTableFormat(proc, &format);
  }
  return DescribeTable(proc) == 1;
}

int32_t CurrentColumnWidth(Proc *proc) {
  const TableRecord *table = CurrentTableRecord(proc);
  if (!table) return kPageWidth;
  const uint16_t column = proc->save.currentColumn;
  return column < table->columnCapacity ? int32_t(table->columnWidths[column]) : 0;
}

bool IsIgnoredTableFamilyTag(const TokenRecord &token, Proc *proc) {
  const uint8_t tag = token.tag;
  const bool end = (token.flags & kTokEnd) != 0;
  if (proc->ignoredTables) {
    if (tag == kTagTable) {
      if (end)
        --proc->ignoredTables;
      else if (proc->ignoredTables < UINT16_MAX)
        ++proc->ignoredTables;
    }
    return true;
  }
  if (tag != kTagTable || end || proc->save.currentTable == -1) return false;
  // Too deep, or met when every table number is taken and not measured
  // before: its text belongs to the enclosing cell, as the measurement of
  // the enclosing table took it.
  const bool beyondLimit = TablesFull(proc) && FindTableByStart(TellPosition(proc), proc) == kNoTable;
  if (!beyondLimit && TableDepth(uint16_t(proc->save.currentTable), proc) < kMaxTableDepth) return false;
  proc->ignoredTables = 1;
  return true;
}

}  // namespace hf
