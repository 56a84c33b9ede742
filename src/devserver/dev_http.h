#pragma once
// The dev server's answers to HTTP requests, apart from its sockets so that
// they can be driven directly (the fuzzer does).
#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

namespace gh::dev {

class DevBackend;

using HttpRequest = boost::beast::http::request<boost::beast::http::string_body>;
using HttpResponse = boost::beast::http::response<boost::beast::http::string_body>;

// The answer to one request. Never throws: a failure inside becomes a 500
// answer. Text that is not UTF-8 (a "%FF" in a query) is answered with
// U+FFFD in its place.
HttpResponse HandleHttpRequest(DevBackend& backend, const HttpRequest& request);
// The same with the endpoint table of a back end without an update.
HttpResponse HandleHttpRequest(const HttpRequest& request, const std::string& language);

// The answer to a request that could not be read (malformed, too large):
// `status` with a JSON body naming the reason; the connection then closes.
HttpResponse RefusedRequest(boost::beast::http::status status, const std::string& reason);

}  // namespace gh::dev
