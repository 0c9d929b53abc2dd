// Not an offender: the platform calls the operating system.
#include <sys/stat.h>
#include <unistd.h>
