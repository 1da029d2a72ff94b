// Where libcurl is linked with the program (Windows), it is always there.
#include "../curl_library.h"

namespace voradoriva::net {

std::string curl_library_error() { return {}; }

}  // namespace voradoriva::net
