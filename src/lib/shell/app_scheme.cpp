/*
 * Answers requests of the app's custom URI scheme from the host's assets. register_app_scheme
 * hands WebKit a heap SchemeState, freed by WebKit's destroy callback. serve_request runs for each
 * request: it checks the origin prefix, asks ShellHost::serve, and wraps the body in a memory
 * stream with the content type and extra headers. Any refusal or exception becomes a not-found
 * error, so nothing throws into WebKit.
 */
#include "lib/shell/app_scheme.h"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string_view>

namespace keyfold::shell {
namespace {

struct SchemeState {
  std::string origin_prefix;  // "keyfold://app/"
  // Not owned: it is used on every request for as long as the scheme stays registered.
  ShellHost* host;
};

void finish_not_found(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "Not found");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* state = static_cast<SchemeState*>(data);
  try {
    const std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    if (!uri.starts_with(state->origin_prefix) || raw_path == nullptr) return finish_not_found(request);
    std::optional<ServedAsset> asset = state->host->serve(raw_path);
    if (!asset) return finish_not_found(request);

    // The body moves onto the heap so the GBytes can point at it without a copy. The free function
    // deletes the string when the last reference to the bytes goes.
    auto* body = new std::string(std::move(asset->body));
    GBytes* bytes = g_bytes_new_with_free_func(body->data(), body->size(),
                                               [](gpointer held) { delete static_cast<std::string*>(held); }, body);
    const gsize size = g_bytes_get_size(bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    // The stream holds its own reference to the bytes, so this one can be dropped.
    g_bytes_unref(bytes);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    // Content-Type is repeated in the header set because setting the headers replaces them all at
    // once.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", asset->content_type.c_str());
    for (const auto& [name, value] : asset->headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);  // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
  } catch (...) {
    finish_not_found(request);
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const ShellOptions& options, ShellHost& host) {
  auto* state = new SchemeState{options.app_origin_prefix, &host};
  webkit_web_context_register_uri_scheme(context, options.scheme.c_str(), serve_request, state,
                                         [](gpointer data) { delete static_cast<SchemeState*>(data); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // A secure context with its own origin: local storage and module scripts work as on https.
  webkit_security_manager_register_uri_scheme_as_secure(security, options.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, options.scheme.c_str());
}

}  // namespace keyfold::shell
