// Decoding a query response of 20,000 rows and 10 columns (about 10 MB of
// XML) from bytes into a dataset, beside Python's xmlrpc.client.loads on the
// same bytes (which only builds Python objects).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "xmlrpc/querydataset.h"
#include "xmlrpc/rpcclientparser.h"

namespace {

constexpr int kRows = 20000;

std::string Column(int i, const char* name, int type, int size) {
  return "<member><name>c" + std::to_string(i) + "</name><value><struct>"
         "<member><name>tb</name><value><string>EE</string></value></member>"
         "<member><name>nm</name><value><string>" + std::string(name) + "</string></value></member>"
         "<member><name>tp</name><value><int>" + std::to_string(type) + "</int></value></member>"
         "<member><name>sz</name><value><int>" + std::to_string(size) + "</int></value></member>"
         "<member><name>nl</name><value><int>1</int></value></member></struct></value></member>\n";
}

std::string Value(int column, const std::string& typed) {
  return "<member><name>c" + std::to_string(column) + "</name><value>" + typed + "</value></member>";
}

std::string MakeResponse() {
  std::string meta = Column(0, "CL_NBR", 4, 0) + Column(1, "CO_NBR", 4, 0) +
                     Column(2, "CUSTOM_EMPLOYEE_NUMBER", 12, 9) + Column(3, "FIRST_NAME", 12, 20) +
                     Column(4, "LAST_NAME", 12, 30) + Column(5, "RATE", 2, 0) + Column(6, "HIRE_DATE", 91, 0) +
                     Column(7, "CHANGED", 93, 0) + Column(8, "ACTIVE", 16, 0) + Column(9, "NOTES", 12, 60);
  std::string body = "<?xml version=\"1.0\"?>\n<methodResponse><params><param><value><struct>"
                     "<member><name>DATASET</name><value><struct><member><name>meta</name><value><struct>\n" +
                     meta + "</struct></value></member><member><name>val</name><value><struct>\n";
  for (int r = 0; r < kRows; ++r) {
    body += "<member><name>r" + std::to_string(r) + "</name><value><struct>";
    body += Value(0, "<int>" + std::to_string(r % 7) + "</int>");
    body += Value(1, "<int>" + std::to_string(r % 31) + "</int>");
    body += Value(2, "<string>" + std::to_string(100000 + r) + "</string>");
    body += Value(3, "<string>First" + std::to_string(r % 500) + "</string>");
    body += Value(4, "<string>Last name &amp; more " + std::to_string(r) + "</string>");
    body += Value(5, "<double>" + std::to_string(10 + r % 90) + ".25</double>");
    body += Value(6, "<dateTime.iso8601>20240131T00:00:00</dateTime.iso8601>");
    body += Value(7, "<dateTime.iso8601>20261207T13:45:10</dateTime.iso8601>");
    body += Value(8, "<boolean>" + std::to_string(r % 2) + "</boolean>");
    body += Value(9, r % 3 ? "<string>Some notes about this employee, row " + std::to_string(r) + "</string>"
                           : "<string></string>");
    body += "</struct></value></member>\n";
  }
  body += "</struct></value></member></struct></value></member></struct></value></param></params></methodResponse>\n";
  return body;
}

const std::string& Response() {
  static const std::string body = MakeResponse();
  return body;
}

// Processor seconds Python's xmlrpc.client.loads takes over the same bytes
// (best of 3).
double PythonLoadsSeconds() {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("bench-query-" + std::to_string(getpid()) + ".xml")).string();
  std::ofstream(file, std::ios::binary) << Response();
  const std::string command =
      "python3 -c \"import sys,time,xmlrpc.client\n"
      "d=open(sys.argv[1],'rb').read()\n"
      "best=1e9\n"
      "for i in range(3):\n"
      "  t=time.process_time(); xmlrpc.client.loads(d); best=min(best,time.process_time()-t)\n"
      "print(best)\" " + file;
  double seconds = 0;
  if (FILE* p = popen(command.c_str(), "r")) {
    if (std::fscanf(p, "%lf", &seconds) != 1) seconds = 0;
    pclose(p);
  }
  std::filesystem::remove(file);
  return seconds;
}

void BM_DecodeQueryResponse(benchmark::State& state) {
  const std::string& body = Response();
  for (auto _ : state) {
    std::shared_ptr<tai::IRpcResult> result = tai::ParseRpcResponse(body);
    std::unique_ptr<tai::TDataSet> ds = tai::DecodeQueryResult(*result->AsStruct());
    if (!ds || ds->RecordCount() != kRows) state.SkipWithError("wrong dataset");
  }
  state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["python_loads_ms"] = PythonLoadsSeconds() * 1000;
}
BENCHMARK(BM_DecodeQueryResponse)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
