/*
 * Holds the table of known Aloha fields and finds a definition or label by field code. The parser
 * reads widths and targets from it, and the conversion takes the labels for its messages.
 */
#include "app/aloha/alohafields.h"

#include "common/base/exceptions.h"

namespace tai {

namespace {

// Width leaves out the literal: Sales takes 4 + 8 = 12 characters after its code.
const TAlohaFieldDef kFields[] = {
    {3, "EE Code", 6, "", nullptr},
    {4, "Pay Code", 1, "", nullptr},
    {5, "SSN", 15, "", &TAlohaDataItem::SSN},
    {8, "Job Code", 6, "", &TAlohaDataItem::JobCode},
    {10, "Shift Code", 1, "", &TAlohaDataItem::ShiftCode},
    {11, "Pay Rate", 8, "", &TAlohaDataItem::PayRate},
    {12, "Regular Hours", 8, "", &TAlohaDataItem::RegularHours},
    {13, "Overtime Hours", 8, "", &TAlohaDataItem::OvertimeHours},
    {20, "Declared Tips", 8, " T", &TAlohaDataItem::DeclaredTips},
    {21, "Cash Tips", 8, " G", &TAlohaDataItem::CashTips},
    {28, "Sales", 8, "192 ", &TAlohaDataItem::Sales},
    {29, "Credit Card Tips", 8, "195 ", &TAlohaDataItem::CreditCardTips},
};

}  // namespace

const TAlohaFieldDef* FindAlohaField(int code) {
  for (const TAlohaFieldDef& f : kFields)
    if (f.Code == code) return &f;
  return nullptr;
}

std::string AlohaFieldLabel(int fieldCode) {
  const TAlohaFieldDef* field = FindAlohaField(fieldCode);
  // Only codes from the table may be passed; in particular 0, "no field", fails here.
  KwAssert(field != nullptr);
  return field->Label;
}

}  // namespace tai
