// Planted: the report calls the operating system itself.
#include <sys/stat.h>
#include <unistd.h>
#include "platform/textfile.hpp"
