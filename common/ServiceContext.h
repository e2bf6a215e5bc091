// The pair of per-service objects that the service's Client, Device, BoardChannel and transport
// are built with: its Logger and its Config, in this order. Read during construction only; the
// objects keep the two pointers without owning them (the service manager's slot owns them).
#pragma once

class Config;
class Logger;

struct ServiceContext {
    Logger* log;
    Config* config;
};
