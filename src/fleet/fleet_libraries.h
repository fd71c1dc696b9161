#pragma once

#include <microhttpd.h>
#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <string>

#include "loader/library_loader.h"

namespace vx {

// libmosquitto and libmicrohttpd are not linked: they and what they pull in (OpenSSL, GnuTLS,
// p11-kit: megabytes of every run's memory) are loaded on the first --mqtt or --metrics. The
// functions used, by their own names, from the library found by its soname.
// clang-format off
#define VX_MOSQUITTO_FUNCTIONS(X)        \
    X(mosquitto_lib_init)                \
    X(mosquitto_strerror)                \
    X(mosquitto_connack_string)          \
    X(mosquitto_reason_string)           \
    X(mosquitto_new)                     \
    X(mosquitto_destroy)                 \
    X(mosquitto_int_option)              \
    X(mosquitto_connect_callback_set)    \
    X(mosquitto_disconnect_callback_set) \
    X(mosquitto_publish_callback_set)    \
    X(mosquitto_message_callback_set)    \
    X(mosquitto_will_set)                \
    X(mosquitto_username_pw_set)         \
    X(mosquitto_tls_set)                 \
    X(mosquitto_connect_async)           \
    X(mosquitto_connect_bind_v5)         \
    X(mosquitto_property_add_int32)      \
    X(mosquitto_property_free_all)       \
    X(mosquitto_disconnect)              \
    X(mosquitto_publish)                 \
    X(mosquitto_subscribe)               \
    X(mosquitto_socket)                  \
    X(mosquitto_want_write)              \
    X(mosquitto_loop_read)               \
    X(mosquitto_loop_write)              \
    X(mosquitto_loop_misc)               \
    X(mosquitto_loop)

#define VX_MICROHTTPD_FUNCTIONS(X)     \
    X(MHD_start_daemon)                \
    X(MHD_stop_daemon)                 \
    X(MHD_create_response_from_buffer) \
    X(MHD_add_response_header)         \
    X(MHD_queue_response)              \
    X(MHD_destroy_response)
// clang-format on

struct MosquittoLibrary {
    VX_MOSQUITTO_FUNCTIONS(VX_LIBRARY_FIELD)
};

struct MicrohttpdLibrary {
    VX_MICROHTTPD_FUNCTIONS(VX_LIBRARY_FIELD)
};

inline constexpr const char* kMosquittoSoname = "libmosquitto.so.1";
inline constexpr const char* kMosquittoPackage = "libmosquitto1";
inline constexpr const char* kMicrohttpdSoname = "libmicrohttpd.so.12";
inline constexpr const char* kMicrohttpdPackage = "libmicrohttpd12";

// Loads the library once (later calls give the first answer); null, with `error` saying which
// package to install, when it is missing or lacks a function. libmosquitto is initialised.
const MosquittoLibrary* LoadMosquitto(std::string* error);
const MicrohttpdLibrary* LoadMicrohttpd(std::string* error);

// After a successful load.
const MosquittoLibrary& Mosquitto();
const MicrohttpdLibrary& Microhttpd();

}  // namespace vx
