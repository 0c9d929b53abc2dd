// The fuzz targets that write model and cache files put them in place
// without syncing them: the test-only write policy of the safe writer
// (platform/safefile.hpp). Their files live in a private folder for one
// execution; a sync each would be most of an execution where that folder
// is on a disk.
#include "platform/safefile.hpp"

extern "C" {
bool borx_test_unsynced_writes = true;
}
