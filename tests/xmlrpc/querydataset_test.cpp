#include "xmlrpc/querydataset.h"

#include <gtest/gtest.h>

#include "xmlrpc/rpcclientparser.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {
namespace {

// A query response as the payroll server sends it.
std::string Response(const std::string& meta, const std::string& val, const std::string& datasetName = "DATASET",
                     const std::string& metaName = "meta") {
  return "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
         "<member><name>" + datasetName + "</name><value><struct>"
         "<member><name>" + metaName + "</name><value><struct>" + meta + "</struct></value></member>"
         "<member><name>val</name><value>" + val + "</value></member>"
         "</struct></value></member></struct></value></param></params></methodResponse>";
}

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

std::string Record(const std::string& key, const std::string& members) {
  return "<member><name>" + key + "</name><value><struct>" + members + "</struct></value></member>";
}

std::string Value(const std::string& key, const std::string& value) {
  return "<member><name>" + key + "</name><value>" + value + "</value></member>";
}

std::unique_ptr<TDataSet> Decode(const std::string& body) {
  std::shared_ptr<IRpcResult> result = ParseRpcResponse(body);
  return DecodeQueryResult(*result->AsStruct());
}

const std::string kMeta = Column("c0", "CO_NBR", 4, 0, 0) + Column("c1", "NAME", 12, 40) +
                          Column("c2", "RATE", 2) + Column("c3", "ACTIVE", 16) + Column("c4", "CHECK_DATE", 91) +
                          Column("c5", "STAMP", 93) + Column("c6", "LOGO", 2004);

TEST(QueryDataSet, ColumnsAndRecordsInTheirOrderWithTypedValues) {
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
  EXPECT_EQ(ds->FieldByName("STAMP").AsDateTime(), EncodeDate(2026, 12, 7) + EncodeTime(13, 45, 10, 0));
  EXPECT_EQ(ds->FieldByName("LOGO").AsString(), "hi");

  ds->Next();  // null forms and missing values
  EXPECT_EQ(ds->FieldByName("NAME").AsString(), "");
  EXPECT_FALSE(ds->FieldByName("NAME").IsNull());  // a string column keeps the empty text
  EXPECT_TRUE(ds->FieldByName("RATE").IsNull());
  EXPECT_TRUE(ds->FieldByName("CHECK_DATE").IsNull());
  EXPECT_TRUE(ds->FieldByName("LOGO").IsNull());
  EXPECT_FALSE(ds->FieldByName("ACTIVE").AsBoolean());
}

TEST(QueryDataSet, AnEmptySetIsAnOpenDataSetWithoutRecords) {
  auto ds = Decode(Response(kMeta, "<string></string>"));
  ASSERT_TRUE(ds);
  EXPECT_TRUE(ds->Active());
  EXPECT_EQ(ds->FieldCount(), 7);
  EXPECT_TRUE(ds->IsEmpty());
}

TEST(QueryDataSet, NotTheDataSetFormGivesNothing) {
  const std::string val = "<string></string>";
  EXPECT_FALSE(Decode(Response(kMeta, val, "DATASETS")));
  EXPECT_FALSE(Decode(Response(kMeta, val, "DATASET", "Meta")));
  EXPECT_FALSE(Decode(Response(Column("c0", "", 4), val)));
  EXPECT_FALSE(Decode(Response(Column("c0", "CO_NBR", 4, 0, 1, ""), val)));
  // "DATASET" in second place.
  EXPECT_FALSE(Decode("<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>"
                      "<member><name>OTHER</name><value><int>1</int></value></member>"
                      "<member><name>DATASET</name><value><struct></struct></value></member>"
                      "</struct></value></param></params></methodResponse>"));
}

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
    FAIL();
  } catch (const EXmlRpcError& e) {
    EXPECT_EQ(e.Message(), "Item is not an integer type");
  }
  // A value under a key that no column has.
  try {
    Decode(Response(kMeta, "<struct>" + Record("r", Value("c0", "<int>1</int>") + Value("zz", "<int>1</int>")) +
                               "</struct>"));
    FAIL();
  } catch (const EXmlRpcError& e) {
    EXPECT_EQ(e.Message(), "Key [zz] not found");
  }
  // A required column without a value.
  EXPECT_THROW(Decode(Response(kMeta, "<struct>" + Record("r", Value("c1", "<string>x</string>")) + "</struct>")),
               EDatabaseError);
}

TEST(QueryDataSet, ColumnKeysIgnoreLetterCaseInRecords) {
  auto ds = Decode(Response(Column("Col", "CODE", 12, 10), "<struct>" + Record("r", Value("COL", "<string>E01</string>")) + "</struct>"));
  ASSERT_TRUE(ds);
  EXPECT_EQ(ds->FieldByName("CODE").AsString(), "E01");
}

}  // namespace
}  // namespace tai
