// gamehost-devserver: the local back end and game server on its own.
#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "devserver/dev_server.h"

// Starts the server, prints where it listens and then sleeps until SIGINT or SIGTERM; both end in
// exit code 0. CLI11_PARSE returns from main by itself on help or a bad option.
int main(int argc, char** argv) {
  CLI::App cli{"gamehost-devserver: local back end (HTTP) and game server (WebSocket, TCP) on loopback"};
  gh::dev::DevServerOptions options;
  cli.add_option("--address", options.address, "address to listen on (default 127.0.0.1)");
  cli.add_option("--http-port", options.httpPort, "HTTP port (0: any free port)");
  cli.add_option("--ws-port", options.wsPort, "WebSocket port");
  cli.add_option("--tcp-port", options.tcpPort, "TCP port");
  cli.add_option("--language", options.language, "language flag answered at start-up (zh or uy)");
  cli.add_option("--update", options.updateDirectory, "signed patch update to offer (manifest.json and files/)");
  CLI11_PARSE(cli, argc, argv);

  // Blocked before Start, because a signal delivered to an unblocked thread would end the process
  // by default instead of waking sigwait.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server thread inherits the mask
  try {
    gh::dev::DevServer server(options);
    server.Start();
    // std::endl flushes, so a program reading through a pipe sees the addresses before the wait
    // begins.
    std::cout << "http " << server.httpUrl() << "\nws " << server.wsUrl() << "\ntcp " << server.address() << ":"
              << server.tcpPort() << std::endl;
    int received = 0;
    // Leaving the try block after this destroys the server.
    sigwait(&signals, &received);
  } catch (const std::exception& e) {
    std::cerr << "gamehost-devserver: error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
