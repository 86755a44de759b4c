// One XML-RPC call: the method name and the parameters (an array).
#pragma once

#include <string>

#include "xmlrpc/rpcarray.h"

namespace tai {

class IRpcFunction : public virtual IRpcArray {
 public:
  virtual void SetMethodName(std::string name) = 0;
  virtual const std::string& MethodName() const = 0;
  // A base64 parameter holding the file's bytes.
  virtual void AddBase64File(const std::string& fileName) = 0;
};

class TRpcFunction : public TRpcArray, public IRpcFunction {
 public:
  void SetMethodName(std::string name) override { methodName_ = std::move(name); }
  const std::string& MethodName() const override { return methodName_; }
  void AddBase64File(const std::string& fileName) override;
  // Empties the parameters and the method name.
  void Clear() override;

 private:
  std::string methodName_;
};

}  // namespace tai
