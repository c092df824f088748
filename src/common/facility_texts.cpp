#include "common/facility_texts.h"

#include <system_error>

namespace keyfold::facility_texts {

std::string os_error(int error_number) { return std::system_category().message(error_number); }

}  // namespace keyfold::facility_texts
