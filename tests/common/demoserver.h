// Test helper: the demo payroll server (tools/demo_payroll_server.py) as a
// child process on a free loopback port, with what a test needs to reach it:
// connection parameters, redirection files that name its certificate, and
// the server's record of the calls and imports it received. The server stops
// when this object closes its standard input (and by itself after five
// minutes at most).
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/base/commonfunctions.h"
#include "common/base/redirection.h"
#include "common/tavapi/tavapiconnection.h"
#include "xmlrpc/rpccaller.h"
#include "xmlrpc/rpcclientparser.h"
#include "xmlrpc/rpcfunction.h"
#include "xmlrpc/rpcrequest.h"
#include "xmlrpc/transfer.h"
#include "tests/common/pythonpeer.h"

namespace tai::test {

class DemoServer {
 public:
  // extraArgs go to the server's command line ("--expire-after", "0", ...).
  explicit DemoServer(const std::vector<std::string>& extraArgs = {}) : Dir(MakeScratchDir()) {
    std::vector<std::string> args = {"--port", "0", "--stop-on-stdin-eof", "--lifetime", "300"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    try {
      peer_ = std::make_unique<PythonPeer>("tools/demo_payroll_server.py", args, "the demo payroll server");
    } catch (...) {
      RemoveDir();
      throw;
    }
    Port = peer_->Port;
    CaFile = peer_->CaFile;
    ClientCertFile = peer_->ClientCertFile;
  }
  ~DemoServer() {
    peer_.reset();
    RemoveDir();
  }
  DemoServer(const DemoServer&) = delete;
  DemoServer& operator=(const DemoServer&) = delete;

  int Port = 0;
  std::string CaFile;          // the demo's own CA: trust it to reach the server
  std::string ClientCertFile;  // a client certificate with its key, by that CA
  std::string Dir;             // a scratch folder, removed with the server

  static std::string QueriesDir() { return std::string(TAI_SOURCE_DIR) + "/queries/"; }
  static std::string QueryFile(const std::string& name) { return QueriesDir() + name; }

  TTavAPIConnectionParam Params(const std::string& user = "demo", const std::string& password = "demo") const {
    TTavAPIConnectionParam p;
    p.APIServerAddress = "127.0.0.1";
    p.APIServerPort = Port;
    p.Username = user;
    p.Password = password;
    return p;
  }

  // A redirection file with Queries, Certificate (empty: no client
  // certificate) and, when trustDemo, TrustedRoots = the demo's CA. Extra
  // lines go to [Filenames].
  std::string WriteRedirection(bool trustDemo = true, const std::string& certificate = "",
                               const std::string& extraFilenames = "") {
    const std::string name = Dir + "/redirection" + std::to_string(++files_) + ".red";
    std::ofstream f(name);
    f << "[Directories]\nQueries=" << QueriesDir() << "\n[Filenames]\nCertificate=" << certificate << "\n";
    if (trustDemo) f << "TrustedRoots=" << CaFile << "\n";
    f << extraFilenames;
    return name;
  }
  TRedirectionProvider Redirection(bool trustDemo = true, const std::string& certificate = "") {
    const std::string name = WriteRedirection(trustDemo, certificate);
    return [name] { return std::make_shared<TRedirectionFile>(name); };
  }

  // A test-support method of the server (tav.demo.*), called directly on
  // the calling thread (not through a window's transfer runner).
  std::shared_ptr<IRpcResult> Call(const std::string& method,
                                   const std::function<void(TRpcFunction&)>& addParams = {}) const {
    TRpcCaller caller;
    caller.HostName = "127.0.0.1";
    caller.Port = Port;
    caller.SSLEnable = true;
    caller.SSLCaFile = CaFile;
    TRpcFunction call;
    call.SetMethodName(method);
    if (addParams) addParams(call);
    TTransferControl control;
    auto result = ParseRpcResponse(caller.Perform(RpcRequestText(call), control));
    if (!result || result->IsError()) throw std::runtime_error("tav.demo call failed: " + method);
    return result;
  }
  // Every API call received: structs with "method", "params" (the password
  // of a connect call reads "********"), "clientCertificate" and, for a
  // query, "query" (the table).
  std::shared_ptr<IRpcArray> Calls() const { return Call("tav.demo.calls")->AsArray(); }
  // The method names of Calls(), in order.
  std::vector<std::string> CalledMethods() const {
    std::vector<std::string> names;
    auto calls = Calls();
    for (int i = 0; i < calls->Count(); ++i) names.push_back(calls->Items(i)->AsStruct()->Keys("method")->AsString());
    return names;
  }
  // Every timeclock import: "ClNbr", "CoNbr", "PrNbr", "PrBatchNbr",
  // "Options" (struct as received), "File" (base64 of the exact bytes),
  // "RejectedRecords", "LogFile".
  std::shared_ptr<IRpcArray> Imports() const { return Call("tav.demo.imports")->AsArray(); }
  // Forgets the calls and imports recorded so far.
  void Reset() const { Call("tav.demo.reset"); }
  // Drops every session, as a restarted server would.
  int DropSessions() const { return Call("tav.demo.dropSessions")->AsInteger(); }
  // From now on the server answers the method only after that many seconds
  // (0: at once again).
  void SetDelay(const std::string& method, double seconds) const {
    Call("tav.demo.delay", [&](TRpcFunction& call) {
      call.AddString(method);
      call.AddDouble(seconds);
    });
  }

 private:
  static std::string MakeScratchDir() {
    std::random_device random;
    for (;;) {
      const std::string dir = TempDir() + "/tai-demoserver-" + std::to_string(random()) + std::to_string(random());
      if (std::filesystem::create_directory(dir)) return dir;
    }
  }
  void RemoveDir() {
    std::error_code ignored;
    if (!Dir.empty()) std::filesystem::remove_all(Dir, ignored);
  }

  std::unique_ptr<PythonPeer> peer_;
  int files_ = 0;
};

}  // namespace tai::test
