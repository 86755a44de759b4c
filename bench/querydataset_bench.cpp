// Decoding a query response of 20,000 rows and 10 columns (about 17 MB of
// XML) from bytes into a dataset, as a query does (in one pass) and the
// general way (the call result first), each beside a bare pass of libxml2's
// reader over the same bytes (every node read, every name and text touched,
// nothing built) measured in the same run, and Python's xmlrpc.client.loads
// (which only builds Python objects).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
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

// libxml2's reader over the bytes with the program's options (no network,
// no DTD loaded, no entities substituted beyond the predefined ones): every
// node read, the length of every name and text value summed, nothing built.
size_t BareReaderPass(const std::string& body) {
  const int options = XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_HUGE | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING;
  xmlTextReaderPtr reader =
      xmlReaderForMemory(body.data(), static_cast<int>(body.size()), nullptr, "UTF-8", options);
  size_t touched = 0;
  while (xmlTextReaderRead(reader) == 1) {
    if (const xmlChar* name = xmlTextReaderConstName(reader)) touched += std::strlen(reinterpret_cast<const char*>(name));
    if (const xmlChar* value = xmlTextReaderConstValue(reader))
      touched += std::strlen(reinterpret_cast<const char*>(value));
  }
  xmlFreeTextReader(reader);
  return touched;
}

// Processor time of the calling thread, in milliseconds: the figures beside
// each other are the best of several runs, each run as little disturbed by
// other work on the machine as it can be.
double ThreadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double MillisecondsOf(const std::function<void()>& run) {
  const double start = ThreadMilliseconds();
  run();
  return ThreadMilliseconds() - start;
}

// The decode as a query runs it: the response read in one pass straight
// into the dataset.
void DecodeQuery(benchmark::State& state, const std::string& body) {
  tai::TQueryResponse response = tai::ReadQueryResponse(body);
  if (!response.DataSet || response.DataSet->RecordCount() != kRows) state.SkipWithError("wrong dataset");
  if (response.Result) state.SkipWithError("not read in one pass");
}

// The general way: the call result, then the dataset from it.
void DecodeCallResult(benchmark::State& state, const std::string& body) {
  std::shared_ptr<tai::IRpcResult> result = tai::ParseRpcResponse(body);
  std::unique_ptr<tai::TDataSet> ds = tai::DecodeQueryResult(*result->AsStruct());
  if (!ds || ds->RecordCount() != kRows) state.SkipWithError("wrong dataset");
}

void BM_BareReaderPass(benchmark::State& state) {
  const std::string& body = Response();
  for (auto _ : state) benchmark::DoNotOptimize(BareReaderPass(body));
}
BENCHMARK(BM_BareReaderPass)->Unit(benchmark::kMillisecond)->Iterations(5);

// A decode, and in every iteration beside it (outside the benchmark's own
// timing) the bare pass, so that both see the same machine; decode_ms and
// bare_pass_ms are the best processor times of each, and their ratio is
// decode_per_bare_pass.
void RunBesideBarePass(benchmark::State& state, void (*decode)(benchmark::State&, const std::string&)) {
  const std::string& body = Response();
  double bestDecode = 1e300, bestBare = 1e300;
  for (auto _ : state) {
    bestDecode = std::min(bestDecode, MillisecondsOf([&] { decode(state, body); }));
    state.PauseTiming();
    bestBare = std::min(bestBare, MillisecondsOf([&] { benchmark::DoNotOptimize(BareReaderPass(body)); }));
    state.ResumeTiming();
  }
  state.counters["body_MB"] = static_cast<double>(body.size()) / 1e6;
  state.counters["decode_ms"] = bestDecode;
  state.counters["bare_pass_ms"] = bestBare;
  state.counters["decode_per_bare_pass"] = bestDecode / bestBare;
}

void BM_DecodeQueryResponseAsCallResult(benchmark::State& state) { RunBesideBarePass(state, DecodeCallResult); }
BENCHMARK(BM_DecodeQueryResponseAsCallResult)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DecodeQueryResponse(benchmark::State& state) { RunBesideBarePass(state, DecodeQuery); }
BENCHMARK(BM_DecodeQueryResponse)->Unit(benchmark::kMillisecond)->Iterations(9);

// Last, as Python's run leaves the machine's memory to be reclaimed: its
// figure is the counter python_loads_ms, the benchmark's own time that of
// starting Python as well.
void BM_PythonXmlrpcLoads(benchmark::State& state) {
  double milliseconds = 0;
  for (auto _ : state) milliseconds = PythonLoadsSeconds() * 1000;
  state.counters["python_loads_ms"] = milliseconds;
}
BENCHMARK(BM_PythonXmlrpcLoads)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
