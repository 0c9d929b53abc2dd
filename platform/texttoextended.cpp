// Correctly rounded decimal text to extended real (filled in by the evaluator work).
#include "platform/numtext.hpp"
