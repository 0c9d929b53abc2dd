// Planted: the texts call the operating system themselves.
#include <sys/stat.h>
#include <unistd.h>
#include "platform/textfile.hpp"
