// Reads arbitrary bytes as a data packet. Refusals are expected answers;
// whatever is read must survive being written and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/data/datapacket.h"
#include "common/base/exceptions.h"

namespace {

bool SameValue(const tai::Variant& a, const tai::Variant& b) {
  if (a.Type() != b.Type()) return false;
  if (!a.HasValue()) return true;
  if (a.Type() == tai::VarType::Float) return a.AsFloat() == b.AsFloat();
  return tai::VarEquals(a, b);
}

bool SameValues(const std::vector<tai::Variant>& a, const std::vector<tai::Variant>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (!SameValue(a[i], b[i])) return false;
  return true;
}

bool SameContent(const tai::TPacketContent& a, const tai::TPacketContent& b) {
  if (a.fields.size() != b.fields.size() || a.rows.size() != b.rows.size()) return false;
  for (size_t i = 0; i < a.fields.size(); ++i) {
    const tai::TFieldDef& x = a.fields[i];
    const tai::TFieldDef& y = b.fields[i];
    if (x.Name != y.Name || x.DataType != y.DataType || x.Size != y.Size || x.Precision != y.Precision ||
        x.Required != y.Required || x.Visible != y.Visible || x.ReadOnly != y.ReadOnly)
      return false;
  }
  for (size_t i = 0; i < a.rows.size(); ++i) {
    if (a.rows[i].state != b.rows[i].state || !SameValues(a.rows[i].values, b.rows[i].values) ||
        !SameValues(a.rows[i].original, b.rows[i].original))
      return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  tai::TPacketContent content;
  try {
    content = tai::ReadDataPacket(text);
  } catch (const tai::Exception&) {
    return 0;
  }
  // What was read is written and read back; any difference (or refusal) is
  // a fault.
  const std::string written = tai::WriteDataPacket(content);
  const tai::TPacketContent again = tai::ReadDataPacket(written);
  if (!SameContent(content, again)) __builtin_trap();
  return 0;
}
