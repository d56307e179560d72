// kvclient: the landing approval client. Everything it does lives in the KvClient library.
#include "KvClientApp.h"

int main(int argc, char *argv[])
{
    return kvClientMain(argc, argv);
}
