// The fields of an Aloha data record: code, label, width and what is kept.
#pragma once

#include <string>

#include "app/aloha/alohaparser.h"

namespace tai {

struct TAlohaFieldDef {
  int Code;
  const char* Label;
  int Width;            // characters after the field code
  const char* Literal;  // fixed text the value begins with; "" for none
  // Where the kept text goes; null for the fields kept elsewhere or not kept.
  Variant TAlohaDataItem::*Member;
};

inline constexpr int kEECodeField = 3;
inline constexpr int kPayCodeField = 4;
inline constexpr int kSSNField = 5;
inline constexpr int kJobCodeField = 8;

// The definition of a field code, or null for a code that is not a field.
const TAlohaFieldDef* FindAlohaField(int code);

}  // namespace tai
