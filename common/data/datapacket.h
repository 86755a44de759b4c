// The DataSnap XML data packet: the stored form of a client dataset, and the
// form in which operators' mappings were stored by the earlier Windows
// program. The reader accepts packets of that platform; the writer writes
// them the same way.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/data/dataset.h"

namespace tai {

// One row of a packet. Values are held in their field's type: text for the
// string kinds, 64-bit integers for the integer kinds, doubles for float and
// BCD, date-times (Variant::DateTime) for the date kinds, booleans, bytes
// (as a string) for blobs; Null for no value.
struct TPacketRow {
  enum class State { Unchanged, Inserted, Modified, Deleted };
  State state = State::Unchanged;
  std::vector<Variant> values;    // the current values (for Deleted: the values it had)
  std::vector<Variant> original;  // Modified only: the values before the change
};

struct TPacketContent {
  std::vector<TFieldDef> fields;
  std::vector<TPacketRow> rows;  // in dataset order; deleted rows anywhere
};

// The packet text: the XML declaration, DATAPACKET Version="2.0" with
// METADATA (FIELDS, PARAMS with CHANGE_LOG when any row is not Unchanged)
// and ROWDATA (RowState attributes on changed rows).
std::string WriteDataPacket(const TPacketContent& content);

// Reads packet text; anything that is not a data packet raises
// EDatabaseError with a clear message.
TPacketContent ReadDataPacket(std::string_view text);

}  // namespace tai
