// Date-time to text by format string (filled in by the formatting work).
#include "platform/numtext.hpp"
