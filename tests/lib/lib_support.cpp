#include "lib/lib_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <future>

#include "lib/invoke_handler.h"

namespace keyfold::testing {

TestHost::TestHost() : TestHost(nullptr) {}

TestHost::TestHost(std::shared_ptr<DatabaseState> state) {
  context_.database = std::move(state);
  context_.dialogs = dialogs_;
  context_.launcher = launcher_;
  context_.tasks = &tasks_;
}

TestHost::~TestHost() {
  dialogs_->close();
  tasks_.wait_until_idle();
}

std::string TestHost::call_text(const std::string& name, Json arguments) {
  std::promise<std::string> replied;
  std::future<std::string> reply = replied.get_future();
  const bool handled = invoke_handler(context_, name, std::move(arguments),
                                      [&replied](std::string envelope) { replied.set_value(std::move(envelope)); });
  if (!handled) return "not handled";
  return reply.get();
}

Json TestHost::call(const std::string& name, Json arguments) {
  const std::string text = call_text(name, std::move(arguments));
  Result<Json> parsed = parse_json(text);
  if (!parsed) {
    ADD_FAILURE() << "not a JSON envelope: " << text;
    return Json();
  }
  return parsed.value();
}

Json value_of(const Json& envelope) {
  if (!envelope.is_object() || envelope.value("ok", false) != true) {
    ADD_FAILURE() << "expected a success, got " << envelope.dump();
    return Json();
  }
  return envelope.at("value");
}

std::string error_of(const Json& envelope) {
  if (!envelope.is_object() || envelope.value("ok", true) != false || !envelope.contains("error")) {
    ADD_FAILURE() << "expected a rejection, got " << envelope.dump();
    return std::string();
  }
  return envelope.at("error").get<std::string>();
}

}  // namespace keyfold::testing
