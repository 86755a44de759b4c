// Test helper: a PostgreSQL server of the test's own (tools/demo/pgserver.py,
// Debian's postgresql-15) on loopback, with a database "tavlora", the
// superuser "tavlora_admin" and clerks' roles made on demand. Under Wine the
// server runs on the host, reached on loopback like any database server.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "app/team/pgconnection.h"
#include "tests/common/pythonpeer.h"

namespace tai::test {

class TestDatabase {
 public:
  TestDatabase() {
    std::random_device random;
    hostFolder_ = "/tmp/tai-pg-" + std::to_string(random()) + std::to_string(random());
#ifdef _WIN32
    folder_ = WindowsPathOfHost(hostFolder_);
#else
    folder_ = hostFolder_;
#endif
    std::filesystem::create_directories(folder_);
    AdminPassword = "admin-" + std::to_string(random());
    std::ofstream(folder_ + "/admin.pw") << AdminPassword << "\n";
    peer_ = std::make_unique<PythonPeer>("tools/demo/pgserver.py",
                                         std::vector<std::string>{"--dir", hostFolder_ + "/cluster", "--password-file",
                                                                  hostFolder_ + "/admin.pw", "--stop-on-stdin-eof"},
                                         "the tests' PostgreSQL server");
    Port = peer_->Port;
    TPgConnection admin(Address("postgres", "tavlora_admin", AdminPassword));
    admin.Exec("CREATE DATABASE tavlora");
  }
  ~TestDatabase() {
    peer_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  std::string Uri(const std::string& role, const std::string& database = "tavlora") const {
    return "postgresql://" + role + "@127.0.0.1:" + std::to_string(Port) + "/" + database;
  }
  TPgAddress Address(const std::string& database, const std::string& role, const std::string& password) const {
    return {Uri(role, database), password, ""};
  }
  TPgAddress Admin() const { return Address("tavlora", "tavlora_admin", AdminPassword); }

  // A clerk's own role, a member of tavlora_clerk (which `team setup` made).
  TPgAddress AddClerk(const std::string& name) {
    TPgConnection admin(Admin());
    const std::string password = "pw-" + name;
    const TPgResult statement =
        admin.Exec("SELECT format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE tavlora_clerk', $1::text, $2::text)",
                   {name, password});
    admin.ExecScript(statement.Text(0, 0));
    return Address("tavlora", name, password);
  }

  // The database goes away, and comes back on the same port.
  void Stop() { Control("stop"); }
  void Start() { Control("start"); }

  int Port = 0;
  std::string AdminPassword;

 private:
  void Control(const std::string& command) {
    const std::string control = folder_ + "/cluster/control/";
    std::filesystem::remove(control + "done-" + command);
    std::ofstream(control + command).close();
    for (int i = 0; i < 600 && !std::filesystem::exists(control + "done-" + command); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  std::string hostFolder_, folder_;
  std::unique_ptr<PythonPeer> peer_;
};

}  // namespace tai::test
