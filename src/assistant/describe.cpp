/*
 * Builds the describe answer: the action names from the action table in its order, then fixed
 * protocol facts and whether the PDF runtime was found.
 */
#include "assistant/describe.h"

#include "assistant/action_table.h"
#include "build_info.h"

namespace keyfold {

Json describe_answer(bool bundled_pdf_runtime) {
  Json actions = Json::array();
  // Names come from the table itself, so a row added there shows up in describe without a change
  // here.
  for (const AssistantAction& action : assistant_actions()) actions.push_back(std::string(action.name));
  Json answer = Json::object();
  answer["actions"] = std::move(actions);
  answer["appVersion"] = build_info::version;
  answer["bundledPdfRuntime"] = bundled_pdf_runtime;
  answer["createRequired"] = Json::array({"requestId", "apartmentId", "guest", "email", "arrival", "departure"});
  answer["dates"] = "YYYY-MM-DD; departure excludes checkout night";
  answer["documentCommand"] = "--assistant-document";
  answer["guestDefaults"] = "Omitted counts use apartment defaults";
  answer["money"] = "integer EUR cents; requested deposit is unpaid";
  answer["optional"] = Json::array({"adults", "children"});
  answer["protocolVersion"] = assistant_protocol_version;
  answer["schemaVersion"] = assistant_schema_version;
  return answer;
}

}  // namespace keyfold
