#include "xmlrpc/rpccaller.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <thread>

#include "common/base/commonfunctions.h"
#include "common/base/datetime.h"
#include "common/base/exceptions.h"
#include "tests/common/base/linuxonly.h"
#include "tests/xmlrpc/freeport.h"
#include "tests/xmlrpc/rpcpeer.h"
#include "xmlrpc/rpcstruct.h"
#include "xmlrpc/xmlrpcerror.h"

namespace tai {
namespace {

TEST(RpcCaller, UrlRules) {
  const struct {
    bool tls;
    int port;
    std::string endPoint, url;
  } cases[] = {
      {true, 9943, "", "https://server.example:9943"},
      {true, 443, "/RPC2", "https://server.example:443/RPC2"},
      {false, 80, "", "http://server.example"},
      {false, 80, "/RPC2", "http://server.example/RPC2"},
      {false, 8080, "/x", "http://server.example:8080/x"},
  };
  for (const auto& c : cases) {
    TRpcCaller caller;
    caller.HostName = "server.example";
    caller.SSLEnable = c.tls;
    caller.Port = c.port;
    caller.EndPoint = c.endPoint;
    EXPECT_EQ(caller.Url(), c.url);
  }
  TRpcCaller defaults;
  EXPECT_EQ(defaults.Port, 80);
  EXPECT_FALSE(defaults.SSLEnable);
  EXPECT_EQ(defaults.SSLCertFile, "");
  EXPECT_EQ(defaults.EndPoint, "");
  EXPECT_EQ(defaults.ConnectTimeoutSeconds, 30);
  EXPECT_EQ(defaults.StallSeconds, 120);
  // 268435456 bytes, which still fits a 32-bit int.
  EXPECT_EQ(defaults.MaxResponseBytes, 256 * 1024 * 1024);
}

class RpcCallerPeer : public ::testing::Test {
 protected:
  // A caller set up as the API connection sets it up: TLS on, host and port,
  // plus the peer's CA as the trusted root.
  TRpcCaller Caller(const std::string& endPoint = "") const {
    TRpcCaller caller;
    caller.HostName = "127.0.0.1";
    caller.Port = peer_.Port;
    caller.SSLEnable = true;
    caller.SSLCaFile = peer_.CaFile;
    caller.EndPoint = endPoint;
    return caller;
  }

  // GoogleTest builds a new fixture object for each test, so each test has its own peer, with its
  // own port and files. Caller() reads those from here, so the peer must be constructed before a
  // caller is asked for.
  test::RpcPeer peer_;
};

// Runs the call and returns the text of the transport error. Other exception types are not caught,
// so they escape and fail the test. The fallback text matches none of the expected messages, so a
// call that unexpectedly succeeds fails the comparison too.
std::string TransportError(TRpcCaller& caller, IRpcFunction& call) {
  try {
    caller.Execute(call);
  } catch (const ERpcTransportError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

// The peer answers "echo" with an array of the parameters it received, so each value is written,
// parsed, written again and parsed once more. Position N in the answer is the Nth Add call below,
// counted from zero.
TEST_F(RpcCallerPeer, EveryValueKindSurvivesTheRoundTrip) {
  const std::string text = "a<b & \"c\" 'd' > \xC3\xA9\xE2\x82\xAC \xD0\x94";
  const std::string textBack = "a<b & \"c\" 'd' > \xC3\xA9\xE2\x82\xAC \xC2\xBF";  // Cyrillic is not in Windows-1252
  std::string bytes57, bytes58;
  // The byte values wrap modulo 256 and so cover the high range and a zero byte: i = 8 gives 256,
  // stored as 0. The 57 bytes make exactly 76 base64 characters, one full MIME line; the 58th byte
  // starts a new group that needs "==" padding.
  for (int i = 0; i < 57; ++i) bytes57 += static_cast<char>(i * 7 + 200);
  bytes58 = bytes57 + '\xFF';
  const TDateTime when = EncodeDate(2024, 1, 31) + EncodeTime(13, 45, 7, 0);

  // Builds a struct holding an array that holds a struct and an empty array, so that nesting and
  // empty containers are both covered.
  auto deep = std::make_shared<TRpcStruct>();
  deep->AddBoolean("flag", true);
  deep->AddString("empty", "");
  auto list = std::make_shared<TRpcArray>();
  list->AddInteger(1);
  list->AddString("two & <three>");
  list->AddStruct(deep);
  list->AddArray(std::make_shared<TRpcArray>());
  auto outer = std::make_shared<TRpcStruct>();
  outer->AddString("Name<&>", text);
  outer->AddArray("list", list);
  outer->AddDateTime("when", when);
  outer->AddDouble("ratio", -0.125);

  TRpcFunction call;
  call.SetMethodName("echo");
  call.AddString(text);
  // Written as a subtraction because 2147483648 does not fit an int, and the minus sign would be
  // applied only after the literal was read.
  call.AddInteger(-2147483647 - 1);
  call.AddInteger(2147483647);
  call.AddBoolean(true);
  call.AddBoolean(false);
  call.AddDouble(0.1);
  call.AddDouble(1e20);
  call.AddDateTime(when);
  call.AddBase64(bytes57);
  call.AddBase64(bytes58);
  call.AddString("");
  call.AddStruct(outer);

  TRpcCaller caller = Caller();
  auto result = caller.Execute(call);
  EXPECT_EQ(call.Count(), 0);  // cleared once a result came back
  EXPECT_EQ(call.MethodName(), "");

  auto back = result->AsArray();
  // ASSERT stops the test here on a wrong count, so the index reads below cannot run past the end.
  ASSERT_EQ(back->Count(), 12);
  EXPECT_EQ(back->Items(0)->AsString(), textBack);
  EXPECT_EQ(back->Items(1)->AsInteger(), -2147483647 - 1);
  EXPECT_EQ(back->Items(2)->AsInteger(), 2147483647);
  EXPECT_TRUE(back->Items(3)->AsBoolean());
  EXPECT_FALSE(back->Items(4)->AsBoolean());
  // The comparison of doubles is exact, so 0.1 passes only if its text form carries enough digits
  // to restore the same bits.
  EXPECT_EQ(back->Items(5)->AsDouble(), 0.1);
  EXPECT_EQ(back->Items(6)->AsDouble(), 1e20);
  EXPECT_EQ(back->Items(7)->AsDateTime(), when);
  EXPECT_EQ(back->Items(8)->AsBase64(), bytes57);
  EXPECT_EQ(back->Items(9)->AsBase64(), bytes58);
  EXPECT_EQ(back->Items(10)->AsString(), "");

  auto s = back->Items(11)->AsStruct();
  ASSERT_EQ(s->Count(), 4);
  EXPECT_EQ(s->Names(0), "Name<&>");
  // The name was added as "Name<&>" and is found in another letter case, with its markup
  // characters unescaped.
  EXPECT_EQ(s->Keys("name<&>")->AsString(), textBack);
  EXPECT_EQ(s->Keys("when")->AsDateTime(), when);
  EXPECT_EQ(s->Keys("ratio")->AsDouble(), -0.125);
  auto l = s->Keys("list")->AsArray();
  ASSERT_EQ(l->Count(), 4);
  EXPECT_EQ(l->Items(0)->AsInteger(), 1);
  EXPECT_EQ(l->Items(1)->AsString(), "two & <three>");
  EXPECT_TRUE(l->Items(2)->AsStruct()->Keys("flag")->AsBoolean());
  EXPECT_EQ(l->Items(2)->AsStruct()->Keys("empty")->AsString(), "");
  EXPECT_EQ(l->Items(3)->AsArray()->Count(), 0);
}

// A fault is an ordinary return from Execute, not an exception, so callers must test IsError. It
// also counts as a result: the call is cleared just as after a success.
TEST_F(RpcCallerPeer, AServerFaultIsAnErrorResult) {
  TRpcFunction call;
  call.SetMethodName("fail");
  call.AddString("session");
  TRpcCaller caller = Caller();
  auto result = caller.Execute(call);
  ASSERT_TRUE(result->IsError());
  EXPECT_EQ(result->ErrorCode(), 810);
  EXPECT_EQ(result->ErrorMessage(), "Wrong session");
  EXPECT_EQ(call.Count(), 0);
}

TEST_F(RpcCallerPeer, CannedResponses) {
  // Each canned body is chosen by the end point alone; the method name only fills the request. A
  // new call is made each time because Execute empties it.
  auto read = [&](const std::string& name) {
    TRpcFunction call;
    call.SetMethodName("any");
    TRpcCaller caller = Caller("/canned/" + name);
    return caller.Execute(call);
  };
  auto nulls = read("nullforms")->AsStruct();
  ASSERT_EQ(nulls->Count(), 7);
  for (const char* name : {"a", "b", "c", "d", "e"}) EXPECT_EQ(nulls->Keys(name)->AsString(), "") << name;
  // Text made of blanks is kept, unlike the null forms above, which read as empty.
  EXPECT_EQ(nulls->Keys("f")->AsString(), "  ");
  EXPECT_EQ(nulls->Keys("g")->AsString(), "plain");
  // A null form is stored as an empty string, so reading it as a number raises instead of giving
  // 0.
  EXPECT_THROW(nulls->Keys("a")->AsInteger(), EXmlRpcError);

  // These answers arrive over a working connection, so the failure is reported as an error item
  // with a code instead of being raised.
  auto blank = read("blank");
  EXPECT_EQ(blank->ErrorCode(), 600);
  EXPECT_EQ(blank->ErrorMessage(), "The xml-rpc server returned a empty response");
  auto notXml = read("notxml");
  EXPECT_EQ(notXml->ErrorCode(), 601);
  EXPECT_EQ(notXml->ErrorMessage(), "Invalid payload received from xml-rpc server");
  auto fault = read("faultstruct");
  EXPECT_EQ(fault->ErrorCode(), 77);
  EXPECT_EQ(fault->ErrorMessage(), "Looks & fails");
  auto cases = read("cases")->AsStruct();
  EXPECT_EQ(cases->Keys("session")->AsString(), "s-1");
  EXPECT_EQ(cases->Keys("COUNT")->AsInteger(), 12);
  // The expected text is UTF-8: \xC3\xA9 is an accented e and \xE2\x82\xAC the euro sign.
  EXPECT_EQ(read("latin1")->AsString(), "Caf\xC3\xA9 \xE2\x82\xAC \xC3\xA9");
}

TEST_F(RpcCallerPeer, AMalformedResponseRaisesAndLeavesTheCallFilled) {
  // Each end point is paired with a check of its exception. The pointer form of dynamic_cast gives
  // null for another type, so a mismatch is a test failure and not a second exception.
  const std::pair<std::string, std::function<void(const Exception&)>> cases[] = {
      {"badint", [](const Exception& e) {
         EXPECT_NE(dynamic_cast<const EConvertError*>(&e), nullptr);
         EXPECT_EQ(e.Message(), "'12a' is not a valid integer value");
       }},
      {"malformed", [](const Exception& e) { EXPECT_NE(dynamic_cast<const EXmlRpcError*>(&e), nullptr); }},
      {"doctype", [](const Exception& e) {
         EXPECT_NE(dynamic_cast<const EXmlRpcError*>(&e), nullptr);
         EXPECT_NE(e.Message().find("document type declaration"), std::string::npos);
       }},
  };
  for (const auto& [name, check] : cases) {
    TRpcFunction call;
    call.SetMethodName("any");
    call.AddInteger(1);
    TRpcCaller caller = Caller("/canned/" + name);
    try {
      caller.Execute(call);
      ADD_FAILURE() << name << ": nothing raised";
    } catch (const Exception& e) {
      check(e);
    }
    // Method name and parameters are still there, so the same call could be sent again. Compare
    // the fault test, where the call comes back empty.
    EXPECT_EQ(call.MethodName(), "any") << name;
    EXPECT_EQ(call.Count(), 1) << name;
  }
}

TEST_F(RpcCallerPeer, TransportFailuresRaiseNamingTheServer) {
  const std::string server = "127.0.0.1:" + std::to_string(peer_.Port);
  // One call serves all the attempts below. That works only because a transport failure does not
  // clear it, which the last line of the test confirms.
  TRpcFunction call;
  call.SetMethodName("echo");
  call.AddInteger(1);

  // The certificate names 127.0.0.1 only.
  TRpcCaller wrongName = Caller();
  // The name still leads to the peer, so the connection is made and the failure comes from the
  // certificate check. Here and below, rfind(text, 0) == 0 means "starts with"; the ending comes
  // from the TLS library and varies.
  wrongName.HostName = "localhost";
  EXPECT_EQ(TransportError(wrongName, call).rfind("The certificate of the payroll server at localhost:" +
                                                      std::to_string(peer_.Port) + " cannot be verified: ", 0),
            0u)
      << TransportError(wrongName, call);

  // The system's roots do not know the peer's CA. (Wine's Schannel does
  // not check a server's chain against the system's roots; Windows does.)
  if (!test::UnderWine()) {
    TRpcCaller untrusted = Caller();
    untrusted.SSLCaFile = "";
    EXPECT_EQ(TransportError(untrusted, call).rfind("The certificate of the payroll server at " + server, 0), 0u)
        << TransportError(untrusted, call);
  }

  TRpcCaller noCertificate = Caller();
  noCertificate.SSLCertFile = "/nonexistent/client.pem";
  EXPECT_EQ(TransportError(noCertificate, call).rfind(
                "Cannot load the client certificate file \"/nonexistent/client.pem\" for the payroll server at " +
                    server,
                0),
            0u)
      << TransportError(noCertificate, call);

  TRpcCaller status = Caller("/status500");
  // An HTTP error status is raised as a transport error and its body is not parsed as a response.
  EXPECT_EQ(TransportError(status, call), "The payroll server at " + server + " answered with HTTP status 500");

  // Plain HTTP to the TLS port: the server drops the connection.
  TRpcCaller plain = Caller();
  plain.SSLEnable = false;
  // Only the host and port are looked for, since the rest of the wording depends on how the
  // connection ended.
  EXPECT_NE(TransportError(plain, call).find(server), std::string::npos) << TransportError(plain, call);

  EXPECT_EQ(call.Count(), 1);  // every failure left the call as it was
}

TEST(RpcCaller, ARefusedConnectionRaisesNamingTheServer) {
  // A port that was free a moment ago and has no listener.
  const int port = test::FreeLoopbackPort();
  // Zero means that no free port was found, so there is nothing to test against.
  ASSERT_NE(port, 0);

  TRpcCaller caller;
  caller.HostName = "127.0.0.1";
  caller.Port = port;
  caller.SSLEnable = true;
  TRpcFunction call;
  call.SetMethodName("x");
  const std::string message = TransportError(caller, call);
  EXPECT_EQ(message.rfind("Cannot connect to the payroll server at 127.0.0.1:" + std::to_string(port) + ": ", 0), 0u)
      << message;
}

TEST_F(RpcCallerPeer, AStalledTransferAndAnOversizedResponseAreRefused) {
  TRpcFunction call;
  call.SetMethodName("x");
  // libcurl measures speed over a few seconds, and the bytes sent count
  // too: an empty body keeps this quick.
  TRpcCaller stall = Caller("/stall");
  stall.StallSeconds = 1;
  try {
    stall.Post("");
    ADD_FAILURE() << "nothing raised";
  } catch (const ERpcTransportError& e) {
    EXPECT_EQ(e.Message(), "The payroll server at 127.0.0.1:" + std::to_string(peer_.Port) +
                               " stopped answering: nothing received for 1 seconds");
  }
  for (const char* endPoint : {"/large", "/large-unsized"}) {
    TRpcCaller large = Caller(endPoint);
    // The body is 5000 bytes long. The limit must hold both when the server announces the length
    // and when it does not, where the size shows only as the bytes arrive.
    large.MaxResponseBytes = 1000;
    EXPECT_EQ(TransportError(large, call), "The payroll server at 127.0.0.1:" + std::to_string(peer_.Port) +
                                               " sent a response larger than 1000 bytes")
        << endPoint;
    large.MaxResponseBytes = 5000;  // exactly the size is fine
    // (Wine's Schannel fails the read that meets the server's close_notify,
    // so a response without a length, ended by the close, fails there.)
    if (test::UnderWine() && std::string(endPoint) == "/large-unsized") continue;
    try {
      // Post returns the body unparsed, which is needed here: a run of "x" is not XML and Execute
      // would turn it into an error result.
      EXPECT_EQ(large.Post("x"), std::string(5000, 'x')) << endPoint;
    } catch (const Exception& e) {
      ADD_FAILURE() << endPoint << ": " << e.Message();
    }
  }
}

TEST_F(RpcCallerPeer, TheClientCertificateIsPresentedWhenConfigured) {
  // The first Execute clears this call, so the later requests go out without a method name. The
  // expected answers do not depend on it.
  TRpcFunction call;
  call.SetMethodName("whoami");
  // The peer's form for this platform (PEM on Linux, PKCS #12 on Windows)
  // and the PKCS #12 file beside it.
  for (const std::string& file :
       {peer_.ClientCertFile, Utf8FromPath(PathFromUtf8(peer_.ClientCertFile).replace_filename("client.p12"))}) {
    TRpcCaller withCertificate = Caller("/whoami");
    withCertificate.SSLCertFile = file;
    EXPECT_EQ(withCertificate.Execute(call)->AsString(), "Test client") << file;
  }
  TRpcCaller without = Caller("/whoami");
  EXPECT_EQ(without.Execute(call)->AsString(), "");
}

// A server that fails right after it has read the request (here: resets
// the connection) may have received it: an import lost that way must be
// recorded as "may have been received", also when libcurl fails in the very
// pass that follows the last bytes, before any progress report saw them.
TEST_F(RpcCallerPeer, ARequestLostAfterItsLastByteWentOutCountsAsSent) {
  // The small body can leave in a single write, while the large one normally takes several. Both
  // must end up marked as sent.
  for (const size_t size : {size_t{200}, size_t{300'000}}) {
    TRpcCaller reset = Caller("/reset");
    TTransferControl control(TTransferKind::Import);
    const std::string body(size, 'x');
    try {
      reset.Perform(body, control);
      ADD_FAILURE() << size << ": nothing raised";
    } catch (const ERpcTransportError& e) {
      EXPECT_TRUE(e.RequestSent()) << size << ": " << e.Message();
    }
    EXPECT_TRUE(control.RequestSent()) << size;
    // Once an import has gone out it can no longer be cancelled, because the server may already be
    // acting on it.
    EXPECT_FALSE(control.Cancellable()) << size;
  }
  // A request refused before it went out was not sent.
  TRpcCaller refused = Caller();
  // Nothing is expected to listen on port 1, so the connection fails before any of the body is
  // written.
  refused.Port = 1;
  TTransferControl control(TTransferKind::Import);
  try {
    refused.Perform("x", control);
    ADD_FAILURE() << "nothing raised";
  } catch (const ERpcTransportError& e) {
    EXPECT_FALSE(e.RequestSent()) << e.Message();
  }
}

// A cancel keeps an import from the server only until its request has gone
// out. Before that it is a plain cancel, nothing sent; once the peer has read
// the whole request, no cancel makes it "not sent": the exchange goes on to
// the server's answer, or ends in an error that says it was sent (the
// journal's "may have been received").
TEST_F(RpcCallerPeer, ACancelStopsAnImportAsNotSentOnlyBeforeItsLastByte) {
  const std::string body(200, 'x');
  {
    TRpcCaller hold = Caller("/hold");
    TTransferControl control(TTransferKind::Import);
    control.RequestCancel();
    EXPECT_THROW(hold.Perform(body, control), ECancelledByOperator);
    EXPECT_FALSE(control.RequestSent());
  }

  TRpcCaller hold = Caller("/hold");
  TTransferControl control(TTransferKind::Import);
  std::string answer;
  std::exception_ptr error;
  std::thread exchange([&] {
    try {
      answer = hold.Perform(body, control);
    } catch (...) {
      error = std::current_exception();
    }
  });
  TRpcFunction ask;
  ask.SetMethodName("held");
  const std::string in = Caller("/held").Execute(ask)->AsString();
  control.RequestCancel();
  exchange.join();
  ASSERT_EQ(in, "yes");  // the peer had read the whole request before the cancel
  EXPECT_TRUE(control.RequestSent());
  try {
    if (error) std::rethrow_exception(error);
    EXPECT_NE(answer.find("held"), std::string::npos) << answer;
  } catch (const ERpcTransportError& e) {
    EXPECT_TRUE(e.RequestSent()) << e.Message();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "raised as not sent: " << e.what();
  }
}

}  // namespace
}  // namespace tai
