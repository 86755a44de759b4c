/*
 * Checks how a payroll query response in XML becomes an open dataset, by two routes. Small string
 * helpers build the bodies: Value entries make up a Record, Record entries the "val" part, Column
 * entries the "meta" part, and Response wraps both. The first tests decode such bodies and look at
 * fields, nulls and errors. The later ones turn whatever a reading gives into one text, so that
 * ParseRpcResponse with DecodeQueryResult can be compared with ReadQueryResponse by plain string
 * equality, over a table of bodies and over the fuzz corpus.
 */
#include "xmlrpc/querydataset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <typeinfo>

#include "xmlrpc/rpcclientparser.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {
namespace {

// A query response as the payroll server sends it.
std::string Response(const std::string& meta, const std::string& val, const std::string& datasetName = "DATASET",
                     const std::string& metaName = "meta") {
  // meta gets its struct tags here, but val goes in as it is, so the caller passes a complete
  // value, or nothing for an empty one. The declaration is exactly 21 characters long, and the
  // windows-1252 case further down cuts it off by that number; change both together.
  return "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
         "<member><name>" + datasetName + "</name><value><struct>"
         "<member><name>" + metaName + "</name><value><struct>" + meta + "</struct></value></member>"
         "<member><name>val</name><value>" + val + "</value></member>"
         "</struct></value></member></struct></value></param></params></methodResponse>";
}

// The key is what records use to refer to the column, while the name becomes the dataset's field
// name. Columns are nullable by default; a nullable of 0 makes the field required.
std::string Column(const std::string& key, const std::string& name, int type, int size = 0, int nullable = 1,
                   const std::string& table = "CO") {
  return "<member><name>" + key + "</name><value><struct>"
         "<member><name>tb</name><value><string>" + table + "</string></value></member>"
         "<member><name>nm</name><value><string>" + name + "</string></value></member>"
         "<member><name>tp</name><value><int>" + std::to_string(type) + "</int></value></member>"
         "<member><name>sz</name><value><int>" + std::to_string(size) + "</int></value></member>"
         "<member><name>nl</name><value><int>" + std::to_string(nullable) + "</int></value></member>"
         "</struct></value></member>";
}

// The record's key is free: the tests use "r1", "r" or a bare number. The members may come in
// another order than the columns.
std::string Record(const std::string& key, const std::string& members) {
  return "<member><name>" + key + "</name><value><struct>" + members + "</struct></value></member>";
}

// The value is inserted unescaped, so it carries its own type tags and entities. An empty text
// gives an empty value element, one of the null forms.
std::string Value(const std::string& key, const std::string& value) {
  return "<member><name>" + key + "</name><value>" + value + "</value></member>";
}

// Gives a null pointer when the struct is not in the dataset form, and lets errors through. The
// result is used as a struct without asking first, so bodies with a fault or a plain value belong
// in GeneralOutcome instead.
std::unique_ptr<TDataSet> Decode(const std::string& body) {
  std::shared_ptr<IRpcResult> result = ParseRpcResponse(body);
  return DecodeQueryResult(*result->AsStruct());
}

// Only c0 is required. A record built on these columns therefore has to give c0, or it fails for
// that reason before showing what its case is about.
const std::string kMeta = Column("c0", "CO_NBR", 4, 0, 0) + Column("c1", "NAME", 12, 40) +
                          Column("c2", "RATE", 2) + Column("c3", "ACTIVE", 16) + Column("c4", "CHECK_DATE", 91) +
                          Column("c5", "STAMP", 93) + Column("c6", "LOGO", 2004);

TEST(QueryDataSet, ColumnsAndRecordsInTheirOrderWithTypedValues) {
  // r1 gives its values out of column order, starting with c6, so they can only be placed by key.
  // r2 sends empty forms for c1 and c2 and leaves out c4 to c6.
  const std::string val =
      "<struct>" +
      Record("r1", Value("c6", "<base64>aGk=</base64>") + Value("c1", "<string>Heron &amp; Co</string>") +
                       Value("c0", "<int>10</int>") + Value("c2", "<double>12.5</double>") +
                       Value("c3", "<boolean>1</boolean>") +
                       Value("c4", "<dateTime.iso8601>20261207T00:00:00</dateTime.iso8601>") +
                       Value("c5", "<dateTime.iso8601>20261207T13:45:10</dateTime.iso8601>")) +
      Record("r2", Value("c0", "<int>11</int>") + Value("c1", "") + Value("c2", "<string></string>") +
                       Value("c3", "<boolean>0</boolean>")) +
      "</struct>";
  auto ds = Decode(Response(kMeta, val));
  ASSERT_TRUE(ds);
  // Fields follow the order of meta, so c0 to c6 are fields 0 to 6. The assertion stops the test
  // before the indexed calls below if there are fewer.
  ASSERT_EQ(ds->FieldCount(), 7);
  EXPECT_EQ(ds->Fields(0).FieldName(), "CO_NBR");
  EXPECT_EQ(ds->Fields(0).DataType(), TFieldType::ftInteger);
  EXPECT_TRUE(ds->Fields(0).Required());
  EXPECT_FALSE(ds->Fields(1).Required());
  EXPECT_EQ(ds->Fields(1).Size(), 40);
  EXPECT_EQ(ds->Fields(4).DataType(), TFieldType::ftDate);
  EXPECT_EQ(ds->Fields(6).DataType(), TFieldType::ftBlob);
  ASSERT_EQ(ds->RecordCount(), 2);

  ds->First();
  EXPECT_EQ(ds->FieldByName("CO_NBR").AsInteger(), 10);
  EXPECT_EQ(ds->FieldByName("NAME").AsString(), "Heron & Co");
  EXPECT_EQ(ds->FieldByName("RATE").AsFloat(), 12.5);
  EXPECT_TRUE(ds->FieldByName("ACTIVE").AsBoolean());
  EXPECT_EQ(ds->FieldByName("CHECK_DATE").AsDateTime(), EncodeDate(2026, 12, 7));
  // A date and a time of day add up to one number, so the time has to be kept beside the date for
  // this to be equal.
  EXPECT_EQ(ds->FieldByName("STAMP").AsDateTime(), EncodeDate(2026, 12, 7) + EncodeTime(13, 45, 10, 0));
  // "aGk=" is Base64 for the two bytes "hi"; the blob holds the decoded bytes.
  EXPECT_EQ(ds->FieldByName("LOGO").AsString(), "hi");

  ds->Next();  // null forms and missing values
  EXPECT_EQ(ds->FieldByName("NAME").AsString(), "");
  EXPECT_FALSE(ds->FieldByName("NAME").IsNull());  // a string column keeps the empty text
  // RATE came as an empty string in a floating-point column, CHECK_DATE and LOGO not at all; both
  // ways end in null.
  EXPECT_TRUE(ds->FieldByName("RATE").IsNull());
  EXPECT_TRUE(ds->FieldByName("CHECK_DATE").IsNull());
  EXPECT_TRUE(ds->FieldByName("LOGO").IsNull());
  EXPECT_FALSE(ds->FieldByName("ACTIVE").AsBoolean());
}

TEST(QueryDataSet, AnEmptySetIsAnOpenDataSetWithoutRecords) {
  // An empty string where the struct of records belongs means no rows. The columns come from meta,
  // so all seven are still there.
  auto ds = Decode(Response(kMeta, "<string></string>"));
  ASSERT_TRUE(ds);
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldCount(), 7);
  EXPECT_TRUE(ds->IsEmpty());
}

// These bodies parse without an error, and the answer to a wrong form is a null dataset rather
// than an exception.
TEST(QueryDataSet, NotTheDataSetFormGivesNothing) {
  const std::string val = "<string></string>";
  EXPECT_FALSE(Decode(Response(kMeta, val, "DATASETS")));
  // The member name "Meta" differs only in letter case and is not accepted, unlike the column keys
  // inside records.
  EXPECT_FALSE(Decode(Response(kMeta, val, "DATASET", "Meta")));
  // A column has to have both a name and a table: here the name is empty, in the next case the
  // table.
  EXPECT_FALSE(Decode(Response(Column("c0", "", 4), val)));
  EXPECT_FALSE(Decode(Response(Column("c0", "CO_NBR", 4, 0, 1, ""), val)));
  // "DATASET" in second place.
  EXPECT_FALSE(Decode("<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
                      "<member><name>OTHER</name><value><int>1</int></value></member>"
                      "<member><name>DATASET</name><value><struct></struct></value></member>"
                      "</struct></value></param></params></methodResponse>"));
}

// The class tells where a reading fails: EDatabaseError comes from the dataset's own rules (column
// type, required field), EXmlRpcError from a value or key that does not fit.
TEST(QueryDataSet, DecodingFailuresAreRaised) {
  // An unknown column type fails when the dataset opens.
  EXPECT_THROW(Decode(Response(Column("c0", "X", 3), "<string></string>")), EDatabaseError);
  // A null form where a boolean is expected.
  EXPECT_THROW(Decode(Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") +
                                                                 Value("c3", "")) + "</struct>")),
               EXmlRpcError);
  // Text in an integer column.
  try {
    Decode(Response(kMeta, "<struct>" + Record("r", Value("c0", "<string>ten</string>")) + "</struct>"));
    // Reached only when nothing was raised. FAIL records the failure and returns from the test, so
    // the cases after it do not run.
    FAIL();
  } catch (const EXmlRpcError& e) {
    // The message is compared as well, because other failures raise the same class.
    EXPECT_EQ(e.Message(), "Item is not an integer type");
  }
  // A value under a key that no column has.
  try {
    Decode(Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("zz", "<int>1</int>")) +
                               "</struct>"));
    FAIL();
  } catch (const EXmlRpcError& e) {
    // The message names the record's key, so the unknown member can be found in the response.
    EXPECT_EQ(e.Message(), "Key [zz] not found");
  }
  // A required column without a value.
  EXPECT_THROW(Decode(Response(kMeta, "<struct>" + Record("r", Value("c1", "<string>x</string>")) + "</struct>")),
               EDatabaseError);
}

TEST(QueryDataSet, ColumnKeysIgnoreLetterCaseInRecords) {
  // The column is declared as "Col" and the record says "COL"; the value must still reach the
  // field CODE.
  auto ds = Decode(Response(Column("Col", "CODE", 12, 10), "<struct>" + Record("r", Value("COL", "<string>E01</string>")) + "</struct>"));
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->FieldByName("CODE").AsString(), "E01");
}

// What reading a query response gives, as text: the dataset (fields, then
// every value with its kind, floats to the last bit), an error result, no
// dataset, or the error raised with its class.
std::string DataSetText(TDataSet& ds) {
  std::string text = "fields";
  for (int i = 0; i < ds.FieldCount(); ++i) {
    const TField& f = ds.Fields(i);
    // The size and the required mark are part of the text, so two readings that agree on values
    // but not on column definitions still differ.
    text += " " + f.FieldName() + ":" + FieldTypeName(f.DataType()) + ":" + std::to_string(f.Size()) +
            (f.Required() ? ":required" : "");
  }
  text += "\n";
  // The walk below moves the current record, so its number is kept and put back before the last
  // line is written. Without that, a difference in where the two readings leave the dataset would
  // be lost. A number of zero or less is not put back.
  const int recNo = ds.RecNo();
  for (ds.First(); !ds.Eof(); ds.Next()) {
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const Variant v = ds.Fields(i).Value();
      char number[64] = "";
      // "%a" writes the exact binary value, 12.5 as hexadecimal 1.9 times 2 to the power 3, where
      // rounded decimals could hide a difference in the last bit. For other kinds the buffer stays
      // empty and the value's own text is used.
      if (v.Type() == VarType::Float || v.Type() == VarType::DateTime) std::snprintf(number, sizeof number, "%a", v.AsFloat());
      // The kind's number comes first, so that a null and an empty text cannot pass for each
      // other.
      text += std::to_string(static_cast<int>(v.Type())) + "[" + (number[0] ? std::string(number) : v.AsString()) + "] ";
    }
    text += "\n";
  }
  if (recNo > 0) ds.SetRecNo(recNo);
  return text + "at " + std::to_string(ds.RecNo());
}

// Both outcome functions use this, so equal error results give equal texts.
std::string ErrorResultText(const IRpcResult& result) {
  return "error result " + std::to_string(result.ErrorCode()) + " " + result.ErrorMessage();
}

// Catching by reference keeps the object's real class, and typeid names that class rather than
// Exception. The name's spelling depends on the compiler, which does no harm as both texts are
// made in the same program. Anything not derived from Exception passes through and fails the test.
template <class Read>
std::string OutcomeOf(Read read) {
  try {
    return read();
  } catch (const Exception& e) {
    return std::string("raised ") + typeid(e).name() + ": " + e.Message();
  }
}

// The general way: the call result, then the dataset of a struct result.
std::string GeneralOutcome(const std::string& body) {
  return OutcomeOf([&] {
    std::shared_ptr<IRpcResult> result = ParseRpcResponse(body);
    // Asked before the struct question, so an error result is reported as an error whatever its
    // shape.
    if (result->IsError()) return ErrorResultText(*result);
    // The lambda's return type is deduced, so each return has to be a std::string; a bare literal
    // here would not compile.
    if (!result->IsStruct()) return std::string("not a struct");
    std::unique_ptr<TDataSet> ds = DecodeQueryResult(*result->AsStruct());
    return ds ? DataSetText(*ds) : std::string("no dataset");
  });
}

// The texts have to match those of GeneralOutcome word for word, since the two are compared as
// strings. A dataset is taken first, whichever way it was read; without one, Result is used and
// has to be set.
std::string QueryOutcome(const std::string& body) {
  return OutcomeOf([&] {
    TQueryResponse response = ReadQueryResponse(body);
    if (response.DataSet) return DataSetText(*response.DataSet);
    if (response.Result->IsError()) return ErrorResultText(*response.Result);
    if (!response.Result->IsStruct()) return std::string("not a struct");
    return std::string("no dataset");
  });
}

// A response as Python's xmlrpc.client writes it (the demo payroll server):
// a line break after most tags, null forms of several kinds, a value left
// out, text beyond ASCII.
std::string PythonStyleResponse(const std::string& declaration) {
  // The first record uses <nil/> and leaves out c5. The second has an empty value, the text
  // "[NULL]", a key in the other letter case ("C1"), an untyped value with spaces around it and an
  // integer padded with spaces. No values are checked one by one: the body serves to compare the
  // two ways.
  return declaration +
         "<methodResponse>\n<params>\n<param>\n<value><struct>\n<member>\n<name>DATASET</name>\n"
         "<value><struct>\n<member>\n<name>meta</name>\n<value><struct>\n" +
         kMeta +
         "\n</struct></value>\n</member>\n<member>\n<name>val</name>\n<value><struct>\n"
         "<member>\n<name>0</name>\n<value><struct>\n"
         "<member>\n<name>c0</name>\n<value><int>7</int></value>\n</member>\n"
         "<member>\n<name>c1</name>\n<value><string>Caf\xC3\xA9 \xE2\x82\xAC &lt;\xE6\x97\xA5&gt; &#x20AC;</string></value>\n</member>\n"
         "<member>\n<name>c2</name>\n<value><double>-0.1</double></value>\n</member>\n"
         "<member>\n<name>c3</name>\n<value><boolean>1</boolean></value>\n</member>\n"
         "<member>\n<name>c4</name>\n<value><nil/></value>\n</member>\n"
         "<member>\n<name>c6</name>\n<value><base64>\naGk=\n</base64></value>\n</member>\n"
         "</struct></value>\n</member>\n"
         "<member>\n<name>1</name>\n<value><struct>\n"
         "<member>\n<name>C1</name>\n<value>  plain text  </value>\n</member>\n"
         "<member>\n<name>c0</name>\n<value><i4> 8 </i4></value>\n</member>\n"
         "<member>\n<name>c2</name>\n<value></value>\n</member>\n"
         "<member>\n<name>c3</name>\n<value><boolean>false</boolean></value>\n</member>\n"
         "<member>\n<name>c5</name>\n<value><dateTime.iso8601>20261231T23:59:58Z</dateTime.iso8601></value>\n</member>\n"
         "<member>\n<name>c6</name>\n<value><string>[NULL]</string></value>\n</member>\n"
         "</struct></value>\n</member>\n"
         "</struct></value>\n</member>\n</struct></value>\n</member>\n</struct></value>\n"
         "</param>\n</params>\n</methodResponse>\n";
}

// The usual responses, which the one pass reads, and unusual or faulty
// ones, which go the general way: both ways give the same dataset, the same
// error result, or raise the same error.
TEST(QueryDataSet, OnePassAndGeneralReadingAgree) {
  // Close to the set in the first test, but with a negative integer in r2.
  const std::string typed =
      "<struct>" +
      Record("r1", Value("c6", "<base64>aGk=</base64>") + Value("c1", "<string>Heron &amp; Co</string>") +
                       Value("c0", "<int>10</int>") + Value("c2", "<double>12.5</double>") +
                       Value("c3", "<boolean>1</boolean>") +
                       Value("c4", "<dateTime.iso8601>20261207T00:00:00</dateTime.iso8601>") +
                       Value("c5", "<dateTime.iso8601>20261207T13:45:10</dateTime.iso8601>")) +
      Record("r2", Value("c0", "<int>-11</int>") + Value("c1", "") + Value("c2", "<string></string>") +
                       Value("c3", "<boolean>0</boolean>")) +
      "</struct>";
  // Takes the place of the declaration that Response writes. In that case's text the bytes E9 and
  // 80 are é and € in windows-1252 and would not be valid UTF-8, so the declared encoding has to
  // be followed.
  const std::string cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>";
  struct Case {
    std::string body;
    bool onePass;  // read in one pass straight into the dataset
  } cases[] = {
      {Response(kMeta, typed), true},
      {Response(kMeta, "<string></string>"), true},
      {Response(kMeta, ""), true},
      {Response(kMeta, "<struct></struct>"), true},
      {Response(Column("Col", "CODE", 12, 10), "<struct>" + Record("r", Value("COL", "<string>E01</string>")) + "</struct>"), true},
      {PythonStyleResponse("<?xml version='1.0'?>\n"), true},
      {PythonStyleResponse("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- a comment -->\n"), true},
      {cp1252 + Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c1", "<string>Caf\xE9 \x80</string>")) + "</struct>").substr(21), true},
      // Columns named twice, keys of another letter case, duplicate column keys, odd members.
      {Response(Column("k", "A", 12) + Column("K", "B", 4) + Column("x", "C", 4, 0, 1, "T") +
                    "<member><name>y</name><value><struct><member><name>tb</name><value><string>T</string></value></member>"
                    "<member><name>tb</name><value><int>5</int></value></member><member><name>nm</name><value>D</value></member>"
                    "<member><name>other</name><value><double>1e3</double></value></member>"
                    "<member><name>tp</name><value><int>12</int></value></member></struct></value></member>",
                "<struct>" + Record("r", Value("K", "<string>a</string>") + Value("x", "<int>3</int>") +
                                             Value("Y", "<string>d</string>")) + "</struct>"), true},
      // Not the dataset form, faults, other results.
      {Response(kMeta, "<string></string>", "DATASETS"), false},
      {Response(kMeta, "<string></string>", "DATASET", "Meta"), false},
      {Response(Column("c0", "", 4), "<string></string>"), false},
      {Response(Column("c0", "CO_NBR", 4, 0, 1, ""), "<string></string>"), false},
      {"<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode</name><value><int>4</int></value></member>"
       "<member><name>faultString</name><value><string>Too many</string></value></member></struct></value></fault></methodResponse>", false},
      {"<?xml version=\"1.0\"?><methodResponse><params><param><value><int>1</int></value></param></params></methodResponse>", false},
      {"<?xml version=\"1.0\"?><methodResponse><params><param><value><struct><member><name>DATASET</name><value><struct>"
       "<member><name>meta</name><value><struct></struct></value></member><member><name>val</name><value></value></member>"
       "</struct></value></member><member><name>faultCode</name><value><int>9</int></value></member>"
       "<member><name>faultString</name><value>late fault</value></member></struct></value></param></params></methodResponse>", false},
      {"   ", false},
      {"<methodResponse/>", false},
      // Members the one pass does not take: the general way reads them.
      {Response(kMeta, "<struct>" + Record("r", "<member><name>c0</name><name>c1</name><value><string>x</string></value></member>" +
                                                    Value("c0", "<int>1</int>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c1", "<string>a<b/>c</string>")) + "</struct>"), true},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c1", "<string>a<b>x</b>c</string>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c1", "<i8>5</i8>")) + "</struct>"), false},
      {Response(kMeta, "<array><data><value>1</value></data></array>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>")) + "</struct>") + "<!-- after -->", true},
      // The null forms that are not well-formed XML.
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c2", "<string></nil></string>")) + "</struct>"), false},
      // Errors: each raised as the general way raises it.
      {Response(Column("c0", "X", 3), "<string></string>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c3", "")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<string>ten</string>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("zz", "<int>1</int>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c1", "<string>x</string>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1x</int>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>99999999999</int>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c5", "<dateTime.iso8601>2026-12-07</dateTime.iso8601>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c3", "<boolean>maybe</boolean>")) + "</struct>"), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>")) + "</struct>").substr(0, 400), false},
      {Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("c1", "<string>&unknown;</string>")) + "</struct>"), false},
  };
  for (const Case& c : cases) {
    const std::string general = GeneralOutcome(c.body);
    // The general way is the yardstick; the body is printed on failure because the rows have no
    // names.
    EXPECT_EQ(QueryOutcome(c.body), general) << c.body;
    // The outcome text does not tell which way was taken, so the body is read once more: an empty
    // Result means one pass. An error gives a "raised ..." text, which is not "one pass", and that
    // is why the rows that raise expect false.
    const bool onePass = OutcomeOf([&] { return ReadQueryResponse(c.body).Result ? std::string("general") : std::string("one pass"); }) == "one pass";
    // Without this check, usual responses could start to take the general way unnoticed, as the
    // outcomes would still be equal.
    EXPECT_EQ(onePass, c.onePass) << general << "\n" << c.body;
  }
}

// The seed inputs of the query fuzz target, both ways; among them the
// employee table as the demo payroll server answers it, which is read in
// one pass.
TEST(QueryDataSet, OnePassAndGeneralReadingAgreeOnTheFuzzSeeds) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(TAI_SOURCE_DIR) + "/fuzz/corpus/querydataset")) {
    // Binary mode keeps the seed's bytes as they are; text mode on Windows would turn CR LF into
    // LF.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them this line would
    // declare a function instead of a string.
    const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(QueryOutcome(body), GeneralOutcome(body)) << entry.path();
    // The checks inside depend on this file name, so a renamed seed needs the same change here.
    if (entry.path().filename() == "demo_server_ee") {
      TQueryResponse response = ReadQueryResponse(body);
      // An empty Result shows that the table was read in one pass; equal outcomes alone would not
      // show it.
      EXPECT_FALSE(response.Result);
      ASSERT_TRUE(response.DataSet);
      EXPECT_EQ(response.DataSet->RecordCount(), 16);
    }
    ++files;
  }
  // Comparing nothing would also succeed, so at least six seeds must have been read.
  EXPECT_GT(files, 5);
}

}  // namespace
}  // namespace tai
