#include "protocol/uci.h"

int main() {
    protocol::startUp();
    return protocol::mainLoop();
}
