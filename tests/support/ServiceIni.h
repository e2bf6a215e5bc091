// The INI text of one service for the tests of the service manager and the exported functions:
// a section with every key a service needs to open (changed or removed key by key), and on request
// the sections of a small set of elements and indicators whose commands, positions and masks the
// tests know.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A configured element of the test set; group 7 stands for the indicators.
struct TestElement {
    int group;
    int index;
    const char* name;
    const char* command;  // nullptr for an indicator
    int position;
};
extern const std::vector<TestElement> TEST_ELEMENTS;
const int TEST_INDICATOR_GROUP = 7;

class ServiceIni {
public:
    // Customer VARKO, device ZW, the Varko485 framing on COM1 at 9600 baud with 200 ms time-outs,
    // logging on at every level under LogName = the service name.
    explicit ServiceIni(const std::string& service);

    ServiceIni& set(const std::string& key, const std::string& value);
    ServiceIni& remove(const std::string& key);
    ServiceIni& withElements();

    std::string text() const;

private:
    std::string service_;
    std::vector<std::pair<std::string, std::string>> keys_;
    bool elements_ = false;
};

// The mask word of the configured test elements of a group (TEST_INDICATOR_GROUP included).
unsigned testMask(int group);
