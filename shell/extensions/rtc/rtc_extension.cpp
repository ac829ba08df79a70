#include "shell/extensions/rtc/rtc_extension.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "shell/application.h"
#include "shell/extensions/rtc/peer.h"
#include "shell/window.h"
#include "shell/window_destroyed.h"

namespace shell::rtc {
namespace {

constexpr const char* kFamily = "rtc";
constexpr const char* kEvent = "rtc://event";

std::string error_text(const Failure& failure) { return failure.name + ": " + failure.message; }

std::string type_error(const std::string& command, const std::string& what) {
  return "TypeError: " + command_key(kFamily, command) + ": " + what;
}

json transceiver_json(const TransceiverInfo& info) {
  return json{{"index", info.index},
              {"kind", to_string(info.kind)},
              {"direction", to_string(info.direction)},
              {"mid", info.mid ? json(*info.mid) : json(nullptr)},
              {"sending", info.sending_track}};
}

// A text field, or nothing when absent or of another type.
std::optional<std::string> text(const json& args, const char* key) {
  auto it = args.find(key);
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A connection id: a non-negative whole number.
std::optional<uint64_t> id_arg(const json& args) {
  auto it = args.find("id");
  if (it == args.end() || !it->is_number_integer() || (!it->is_number_unsigned() && it->get<int64_t>() < 0))
    return std::nullopt;
  return it->get<uint64_t>();
}

std::optional<Description> description_arg(const json& args) {
  auto it = args.find("description");
  if (it == args.end() || !it->is_object()) return std::nullopt;
  auto type = it->find("type");
  auto sdp = it->find("sdp");
  if (type == it->end() || !type->is_string() || sdp == it->end() || !sdp->is_string()) return std::nullopt;
  return Description{type->get<std::string>(), sdp->get<std::string>()};
}

std::optional<RemoteCandidate> candidate_arg(const json& args) {
  auto it = args.find("candidate");
  if (it == args.end() || !it->is_object()) return std::nullopt;
  RemoteCandidate out;
  auto line = it->find("candidate");
  if (line == it->end() || !line->is_string()) return std::nullopt;
  out.candidate = line->get<std::string>();
  if (auto mid = it->find("sdpMid"); mid != it->end() && !mid->is_null()) {
    if (!mid->is_string()) return std::nullopt;
    out.mid = mid->get<std::string>();
  }
  if (auto index = it->find("sdpMLineIndex"); index != it->end() && !index->is_null()) {
    if (!index->is_number_integer() || index->get<int64_t>() < 0 || index->get<int64_t>() > 65535) return std::nullopt;
    out.mline = index->get<int>();
  }
  return out;
}

}  // namespace

struct RtcExtension::State : std::enable_shared_from_this<State> {
  struct Connection {
    std::string label;
    std::unique_ptr<Peer> peer;
  };
  Settings settings;
  std::map<uint64_t, Connection> connections;  // main loop only
  uint64_t next_id = 1;

  void emit(const std::string& label, uint64_t id, const std::string& type, json fields = json::object()) {
    if (!settings.emit) return;
    fields["id"] = id;
    fields["type"] = type;
    settings.emit(kEvent, fields, label);
  }

  // The connection `args.id` of the calling window, or an error answered.
  Peer* find(const CallContext& ctx, const json& args, const std::string& command, Reply& reply) {
    auto id = id_arg(args);
    if (!id) {
      reply.err(type_error(command, "expected a connection id"));
      return nullptr;
    }
    auto it = connections.find(*id);
    // Another window's connection is as unknown as a closed one.
    if (it == connections.end() || it->second.label != ctx.window_label || it->second.peer->closed()) {
      reply.err("InvalidStateError: the connection is closed");
      return nullptr;
    }
    return it->second.peer.get();
  }

  void create(const CallContext& ctx, const json& args, Reply reply) {
    const auto servers = args.find("iceServers");
    auto ice = read_ice_servers(servers == args.end() ? json() : *servers);
    if (!ice) return reply.err(error_text(ice.failure()));
    const uint64_t id = next_id++;
    const std::string label = ctx.window_label;
    const std::weak_ptr<State> weak = weak_from_this();
    const auto fire = [weak, label, id](const std::string& type, json fields) {
      if (auto state = weak.lock()) state->emit(label, id, type, std::move(fields));
    };
    PeerEvents events;
    events.candidate = [fire](const std::optional<LocalCandidate>& found) {
      fire("icecandidate",
           json{{"candidate",
                 found ? json{{"candidate", found->candidate}, {"sdpMid", found->mid}, {"sdpMLineIndex", found->mline}}
                       : json(nullptr)}});
    };
    events.connection_state = [fire](const std::string& s) { fire("connectionstatechange", json{{"state", s}}); };
    events.ice_connection_state = [fire](const std::string& s) {
      fire("iceconnectionstatechange", json{{"state", s}});
    };
    events.signaling_state = [fire](const std::string& s) { fire("signalingstatechange", json{{"state", s}}); };
    events.track = [fire](const TrackInfo& track) {
      fire("track", json{{"track",
                          {{"id", track.id},
                           {"kind", to_string(track.kind)},
                           {"mid", track.mid ? json(*track.mid) : json(nullptr)},
                           {"transceiver", track.transceiver}}}});
    };
    events.negotiation_needed = [fire] { fire("negotiationneeded", json::object()); };
    events.level = [fire](const std::string& track, double rms) {
      fire("level", json{{"track", track}, {"level", rms}});
    };
    events.error = [fire](const std::string& message) { fire("error", json{{"message", message}}); };

    auto peer = Peer::create(PeerConfig{ice.value(), settings.test_media.value_or(false)}, std::move(events));
    if (!peer) return reply.err(error_text(peer.failure()));
    connections[id] = Connection{label, std::move(peer.value())};
    reply.ok(json{{"id", id}});
  }

  void close_window(const std::string& label) {
    std::vector<std::unique_ptr<Peer>> doomed;
    for (auto it = connections.begin(); it != connections.end();) {
      if (it->second.label == label) {
        doomed.push_back(std::move(it->second.peer));
        it = connections.erase(it);
      } else {
        ++it;
      }
    }
    doomed.clear();  // each joins its pipeline's threads
  }
};

RtcExtension::RtcExtension() : RtcExtension(Settings{}) {}
RtcExtension::RtcExtension(Settings settings) : state_(std::make_shared<State>()) {
  state_->settings = std::move(settings);
}
RtcExtension::~RtcExtension() { state_->connections.clear(); }

void RtcExtension::initialize(Application& app) {
  if (!state_->settings.test_media) {
    const auto& args = app.args();
    const bool asked = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--test-media") != args.end();
    // Test media stand in for devices only when a driver runs the program.
    if (asked && !app.automation()) g_warning("rtc: --test-media is refused outside automation mode");
    state_->settings.test_media = asked && app.automation();
  }
  if (!state_->settings.emit)
    state_->settings.emit = [&app](const std::string& event, const json& payload, const std::string& label) {
      app.emit(event, payload, label);
    };
}

void RtcExtension::window_created(Application&, Window& window) {
  const std::weak_ptr<State> weak = state_;
  on_window_destroyed(window, [weak](const std::string& label) {
    if (auto state = weak.lock()) state->close_window(label);
  });
  // A reload or a new page starts a new document: the old one's
  // connections are gone with it.
  struct Hook {
    std::weak_ptr<State> state;
    std::string label;
  };
  g_signal_connect_data(
      window.web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event != WEBKIT_LOAD_STARTED) return;
        auto* hook = static_cast<Hook*>(data);
        if (auto state = hook->state.lock()) state->close_window(hook->label);
      }),
      std::make_unique<Hook>(Hook{weak, window.label()}).release(),  // freed with the handler
      [](gpointer data, GClosure*) { std::unique_ptr<Hook>(static_cast<Hook*>(data)); }, static_cast<GConnectFlags>(0));
}

void RtcExtension::shutdown(Application&) { state_->connections.clear(); }

void RtcExtension::close_window(const std::string& label) { state_->close_window(label); }
std::size_t RtcExtension::connection_count() const { return state_->connections.size(); }

void RtcExtension::register_commands(CommandRegistry& registry) {
  const std::weak_ptr<State> weak = state_;
  registry.add(kFamily, "create", [weak](const CallContext& ctx, const json& args, Reply reply) {
    if (!args.is_object() && !args.is_null()) return reply.err(type_error("create", "expected an object"));
    if (auto state = weak.lock()) state->create(ctx, args.is_null() ? json::object() : args, std::move(reply));
  });

  // Commands on one connection: found, then handed on.
  using PeerHandler = std::function<void(Peer&, const json&, Reply)>;
  const auto add = [&registry, weak](const char* command, PeerHandler handler) {
    registry.add(kFamily, command, [weak, command, handler](const CallContext& ctx, const json& args, Reply reply) {
      auto state = weak.lock();
      if (!state) return reply.err("InvalidStateError: the engine has stopped");
      if (Peer* peer = state->find(ctx, args, command, reply)) handler(*peer, args, std::move(reply));
    });
  };
  const auto description_reply = [](Reply reply) {
    return [reply = std::make_shared<Reply>(std::move(reply))](Result<Description> made) {
      if (!made) return reply->err(error_text(made.failure()));
      reply->ok(json{{"type", made.value().type}, {"sdp", made.value().sdp}});
    };
  };
  const auto status_reply = [](Reply reply) {
    return [reply = std::make_shared<Reply>(std::move(reply))](Status status) {
      if (status) return reply->err(error_text(*status));
      reply->ok();
    };
  };

  add("create_offer", [description_reply](Peer& peer, const json&, Reply reply) {
    peer.create_offer(description_reply(std::move(reply)));
  });
  add("create_answer", [description_reply](Peer& peer, const json&, Reply reply) {
    peer.create_answer(description_reply(std::move(reply)));
  });
  for (const bool local : {true, false}) {
    const char* command = local ? "set_local_description" : "set_remote_description";
    add(command, [local, command, status_reply](Peer& peer, const json& args, Reply reply) {
      auto description = description_arg(args);
      if (!description) return reply.err(type_error(command, "expected a description {type, sdp}"));
      local ? peer.set_local_description(*description, status_reply(std::move(reply)))
            : peer.set_remote_description(*description, status_reply(std::move(reply)));
    });
  }
  add("add_ice_candidate", [status_reply](Peer& peer, const json& args, Reply reply) {
    auto candidate = candidate_arg(args);
    if (!candidate)
      return reply.err(type_error("add_ice_candidate", "expected a candidate {candidate, sdpMid?, sdpMLineIndex?}"));
    peer.add_ice_candidate(*candidate, status_reply(std::move(reply)));
  });
  add("add_track", [](Peer& peer, const json& args, Reply reply) {
    auto kind = media_kind(text(args, "kind").value_or(""));
    if (!kind) return reply.err(type_error("add_track", "kind must be audio or video"));
    auto added = peer.add_track(*kind);
    if (!added) return reply.err(error_text(added.failure()));
    reply.ok(transceiver_json(added.value()));
  });
  add("add_transceiver", [](Peer& peer, const json& args, Reply reply) {
    auto kind = media_kind(text(args, "kind").value_or(""));
    auto chosen = direction(text(args, "direction").value_or("sendrecv"));
    const auto track = args.find("track");
    if (!kind || !chosen || (track != args.end() && !track->is_boolean()))
      return reply.err(type_error("add_transceiver", "expected kind, direction and track"));
    auto added = peer.add_transceiver(*kind, *chosen, track != args.end() && track->get<bool>());
    if (!added) return reply.err(error_text(added.failure()));
    reply.ok(transceiver_json(added.value()));
  });
  add("set_track_enabled", [](Peer& peer, const json& args, Reply reply) {
    auto index = args.find("transceiver");
    auto enabled = args.find("enabled");
    if (index == args.end() || !index->is_number_integer() || enabled == args.end() || !enabled->is_boolean())
      return reply.err(type_error("set_track_enabled", "expected transceiver and enabled"));
    if (auto status = peer.set_track_enabled(index->get<int>(), enabled->get<bool>()))
      return reply.err(error_text(*status));
    reply.ok();
  });
  add("set_playback_muted", [](Peer& peer, const json& args, Reply reply) {
    auto muted = args.find("muted");
    if (muted == args.end() || !muted->is_boolean())
      return reply.err(type_error("set_playback_muted", "expected muted"));
    peer.set_playback_muted(muted->get<bool>());
    reply.ok();
  });
  add("get_transceivers", [](Peer& peer, const json&, Reply reply) {
    json list = json::array();
    for (const auto& info : peer.transceivers()) list.push_back(transceiver_json(info));
    reply.ok(std::move(list));
  });
  add("get_stats", [](Peer& peer, const json&, Reply reply) {
    peer.get_stats([reply = std::make_shared<Reply>(std::move(reply))](Result<json> reports) {
      if (!reports) return reply->err(error_text(reports.failure()));
      reply->ok(std::move(reports.value()));
    });
  });
  registry.add(kFamily, "close", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    auto id = id_arg(args);
    if (!state || !id) return reply.ok();
    auto it = state->connections.find(*id);
    // Closing what is closed already, or unknown, is no error (as in the browser).
    if (it != state->connections.end() && it->second.label == ctx.window_label) {
      auto peer = std::move(it->second.peer);
      state->connections.erase(it);
    }
    reply.ok();
  });
}

}  // namespace shell::rtc
