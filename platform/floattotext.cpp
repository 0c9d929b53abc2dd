// Real to text by format kind (filled in by the formatting work).
#include "platform/numtext.hpp"
