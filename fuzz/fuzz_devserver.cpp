// Fuzzes the dev server's request handling: raw bytes through the HTTP
// parser the server reads with, or straight in as a request's target and
// body (past what the parser would let through). Every request must be
// answered, never throw, and answer a body that is valid JSON.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <boost/beast/core/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <nlohmann/json.hpp>

#include "devserver/dev_http.h"

namespace {

namespace http = boost::beast::http;

void CheckAnswer(const gh::dev::HttpResponse& response) {
  // A parse error (not UTF-8, not JSON) throws, and an exception here ends the run.
  nlohmann::json body = nlohmann::json::parse(response.body());
  if (!body.is_object()) std::abort();
}

}  // namespace

// The first byte chooses: odd, the rest is raw HTTP; even, the second byte
// chooses the method and the rest gives a target and a body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  if (data[0] & 1) {
    std::string raw(reinterpret_cast<const char*>(data + 1), size - 1);
    http::request_parser<http::string_body> parser;
    parser.eager(true);
    parser.body_limit(1 << 20);
    boost::beast::error_code ec;
    parser.put(boost::asio::buffer(raw), ec);
    if (!ec && parser.is_done()) CheckAnswer(gh::dev::HandleHttpRequest(parser.get(), "zh"));
    return 0;
  }
  FuzzedDataProvider input(data + 2, size - 2);
  gh::dev::HttpRequest request;
  request.method(data[1] & 1 ? http::verb::post : http::verb::get);
  request.target(input.ConsumeRandomLengthString(512));
  request.body() = input.ConsumeRemainingBytesAsString();
  CheckAnswer(gh::dev::HandleHttpRequest(request, "zh"));
  return 0;
}
