/*
 * Gives the pages WebRTC connections, captured tracks and device lists through commands of the
 * "rtc" family. A command checks its JSON, looks up a connection or track by id together with the
 * calling window's label, and answers through its Reply; what happens later goes to that window as
 * events. One shared State holds both maps, and callbacks reach it through weak pointers, so they
 * may outlive it. Slow device work runs in the background, and its second step looks things up
 * again before touching State. A window's entries go when it is destroyed or starts loading
 * another page.
 */
#include "shell/extensions/rtc/rtc_extension.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "shell/application.h"
#include "shell/extensions/rtc/capture.h"
#include "shell/extensions/rtc/devices.h"
#include "shell/extensions/rtc/peer.h"
#include "shell/main_thread.h"
#include "shell/window.h"
#include "shell/window_destroyed.h"

namespace shell::rtc {
namespace {

constexpr const char* kFamily = "rtc";
// Payloads under this name carry the connection's number in `id`. Those under kTrackEvent carry a
// captured track's id in `track`, because such a track belongs to a window and not to a
// connection.
constexpr const char* kEvent = "rtc://event";
constexpr const char* kTrackEvent = "rtc://track";

// A failure reaches the page as one string with the name first: {"InvalidStateError", "the track
// has ended"} becomes "InvalidStateError: the track has ended". Errors written out by hand below
// keep this shape, so a page can split them all the same way.
std::string error_text(const Failure& failure) { return failure.name + ": " + failure.message; }

std::string type_error(const std::string& command, const std::string& what) {
  return "TypeError: " + command_key(kFamily, command) + ": " + what;
}

// An unset `mid` goes out as an explicit null, so the key is present in each answer.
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
  // A field of the wrong type reads the same as an absent one, so a caller that falls back to a
  // default does so for both: a numeric `direction` in add_transceiver gives "sendrecv".
  if (it == args.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A connection id: a non-negative whole number.
std::optional<uint64_t> id_arg(const json& args) {
  auto it = args.find("id");
  // The sign is tested only on values stored as signed, since reading a huge unsigned one as
  // int64_t would make it look negative. 0 and 7 pass; -1, 7.0 and "7" are refused. When `args` is
  // no object, find gives end(), so that ends here too.
  if (it == args.end() || !it->is_number_integer() || (!it->is_number_unsigned() && it->get<int64_t>() < 0))
    return std::nullopt;
  return it->get<uint64_t>();
}

// Checks the shape alone: both fields must be strings. Their contents go to the Peer as they are,
// and its answer reports what it refuses.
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
  // Null counts as absent for both optional fields, but a value of the wrong type refuses the
  // whole candidate instead of dropping the field.
  if (auto mid = it->find("sdpMid"); mid != it->end() && !mid->is_null()) {
    if (!mid->is_string()) return std::nullopt;
    out.mid = mid->get<std::string>();
  }
  if (auto index = it->find("sdpMLineIndex"); index != it->end() && !index->is_null()) {
    // An unsigned value beyond int64_t's range turns negative in the conversion and is refused by
    // the first test. What passes is at most 65535 and fits the int below.
    if (!index->is_number_integer() || index->get<int64_t>() < 0 || index->get<int64_t>() > 65535) return std::nullopt;
    out.mline = index->get<int>();
  }
  return out;
}

// One kind of a get_user_media request: absent or false for none, true for
// any device, or {deviceId?, exact?, width?, height?, frameRate?}.
// Sizes are wishes, brought into what a sender can encode.
std::optional<std::optional<CaptureRequest>> capture_arg(const json& args, const char* key, MediaKind kind) {
  // The two optional layers mean different things. Returning `none` gives a filled outer optional
  // around an empty inner one: well formed, but not asked for. Returning std::nullopt leaves the
  // outer one empty: malformed, which get_user_media answers with a TypeError.
  std::optional<CaptureRequest> none;
  auto it = args.find(key);
  if (it == args.end() || it->is_null() || (it->is_boolean() && !it->get<bool>())) return none;
  CaptureRequest request;
  request.kind = kind;
  // A plain true leaves every other field at CaptureRequest's own defaults.
  if (it->is_boolean()) return request;
  if (!it->is_object()) return std::nullopt;
  if (auto device = it->find("deviceId"); device != it->end() && !device->is_null()) {
    if (!device->is_string()) return std::nullopt;
    request.device = device->get<std::string>();
  }
  // When present this must be a boolean; a null is malformed here, unlike in the other fields.
  if (auto exact = it->find("exact"); exact != it->end()) {
    if (!exact->is_boolean()) return std::nullopt;
    request.exact = exact->get<bool>();
  }
  // Returns false only for a malformed field; an absent or null one leaves `out` at its default.
  // Clamping happens on the double, before the cast, because converting a double beyond int's
  // range is undefined. A width of 1e12 becomes 3840, a width of 5 becomes 16, and a frameRate of
  // 29.97 is cut to 29.
  const auto number = [&](const char* field, int& out, int low, int high) {
    auto value = it->find(field);
    if (value == it->end() || value->is_null()) return true;
    if (!value->is_number()) return false;
    out = static_cast<int>(std::clamp(value->get<double>(), static_cast<double>(low), static_cast<double>(high)));
    return true;
  };
  if (!number("width", request.width, 16, 3840) || !number("height", request.height, 16, 2160) ||
      !number("frameRate", request.frame_rate, 1, 60))
    return std::nullopt;
  return request;
}

json device_json(const DeviceInfo& device) {
  return json{{"deviceId", device.id}, {"kind", device.kind}, {"label", device.label}, {"groupId", ""}};
}

}  // namespace

// Owned by the extension through a shared_ptr, so that callbacks can hold weak pointers to it. A
// callback that comes after the extension has gone fails to lock and does not touch freed memory.
struct RtcExtension::State : std::enable_shared_from_this<State> {
  // `label` names the window that created the connection. Lookups compare it with the caller's, so
  // an id from another window does not resolve.
  struct Connection {
    std::string label;
    std::unique_ptr<Peer> peer;
  };
  struct Capture {
    std::string label;
    std::unique_ptr<LocalTrack> track;
  };
  // Values given to the constructor are kept; initialize fills in only what was left unset.
  Settings settings;
  std::map<uint64_t, Connection> connections;  // main loop only
  // Counts up over all windows and is not reused, so a late event of a closed connection cannot be
  // taken for one of a newer connection.
  uint64_t next_id = 1;
  std::map<std::string, Capture> captures;  // the windows' own tracks, by id
  // One counter serves both kinds: a first request for audio and video takes the numbers 1 and 2.
  uint64_t next_track = 1;
  // Bumped when a window's page goes: media it asked for arrives too late.
  std::map<std::string, uint64_t> generations;

  // Stamps `id` and `type` over whatever `fields` holds under those keys, so callers must keep
  // their own data under other names.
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
    // The pointer is borrowed from the map and is good only until the entry is erased. Work that
    // leaves the main loop must keep the id and call find again, as set_playback_device does.
    return it->second.peer.get();
  }

  void create(const CallContext& ctx, const json& args, Reply reply) {
    const auto servers = args.find("iceServers");
    // A missing `iceServers` is passed on as a JSON null, so read_ice_servers decides what that
    // means. A failure here returns before an id is used up.
    auto ice = read_ice_servers(servers == args.end() ? json() : *servers);
    if (!ice) return reply.err(error_text(ice.failure()));
    // Taken before the Peer exists, because the event callbacks handed to Peer::create carry it.
    // If creation then fails, the number is simply skipped.
    const uint64_t id = next_id++;
    const std::string label = ctx.window_label;
    const std::weak_ptr<State> weak = weak_from_this();
    // Holds State weakly: State owns the Peer and the Peer owns these callbacks, so a strong
    // pointer would close a cycle and keep all of them alive.
    const auto fire = [weak, label, id](const std::string& type, json fields) {
      if (auto state = weak.lock()) state->emit(label, id, type, std::move(fields));
    };
    PeerEvents events;
    // An empty `found` goes out as a null candidate, the form the browser's own event uses once
    // gathering is over.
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
      // Nested under `track` because emit writes the connection's number to the top-level `id`,
      // which would overwrite the track's.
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
    // Stored only after creation succeeded, so an entry in the map has a Peer until that Peer is
    // moved out on closing.
    connections[id] = Connection{label, std::move(peer.value())};
    reply.ok(json{{"id", id}});
  }

  bool test_media() const { return settings.test_media.value_or(false); }

  // The calling window's track `id`, if it is still open.
  LocalTrack* capture(const CallContext& ctx, const std::string& id) {
    auto it = captures.find(id);
    // A track that ended by itself keeps its entry, as the ended event only tells the page. Hence
    // the stopped() test: ended, unknown and foreign tracks all come back as null.
    if (it == captures.end() || it->second.label != ctx.window_label || it->second.track->stopped()) return nullptr;
    return it->second.track.get();
  }

  // Works in three steps: ids and event callbacks are made here, the devices are opened in the
  // background, and the last callback hands the tracks to State and answers. Until that last step
  // the tracks belong to `openings` alone, so no other command can reach them.
  void get_user_media(const CallContext& ctx, std::vector<CaptureRequest> requests, Reply reply) {
    struct Opening {
      std::string id;
      CaptureRequest request;
      TrackEvents events;
      std::unique_ptr<LocalTrack> track;
    };
    // Shared by both lambdas below, the second of which reads what the first wrote. The background
    // step works on these and on the copied `test` flag, and does not touch State.
    auto openings = std::make_shared<std::vector<Opening>>();
    auto failure = std::make_shared<std::optional<Failure>>();
    const std::string label = ctx.window_label;
    const std::weak_ptr<State> weak = weak_from_this();
    for (CaptureRequest& request : requests) {
      // Made before opening, since the level and ended callbacks need the id and `next_track` is
      // State's, out of reach for the background step.
      const std::string id = "capture-" + std::string(to_string(request.kind)) + "-" + std::to_string(next_track++);
      TrackEvents events;
      events.level = [weak, label, id](double rms) {
        if (auto state = weak.lock()) state->emit_track(label, id, "level", json{{"level", rms}});
      };
      events.ended = [weak, label, id](const std::string& reason) {
        if (auto state = weak.lock()) state->emit_track(label, id, "ended", json{{"reason", reason}});
      };
      openings->push_back(Opening{id, std::move(request), std::move(events), nullptr});
    }
    const bool test = test_media();
    // The window's count at the time of asking. If it is 0 here and the page reloads while a
    // device opens, close_window makes it 1, and the last step sees the difference and drops the
    // tracks. A label not seen before starts at 0.
    const uint64_t generation = generations[label];
    run_in_background(
        [openings, failure, test] {
          // All or nothing, as the browser: the first failure closes what opened.
          for (Opening& opening : *openings) {
            auto opened = LocalTrack::open(opening.request, test, std::move(opening.events));
            if (!opened) {
              *failure = opened.failure();
              // If audio opened and video failed, this closes the audio again. Resetting openings
              // that were not reached does nothing, as their track is still null.
              for (Opening& done : *openings) done.track.reset();
              return;
            }
            opening.track = std::move(opened.value());
          }
        },
        [weak, openings, failure, label, generation, reply = std::make_shared<Reply>(std::move(reply))] {
          auto state = weak.lock();
          // Tested first because a failure has left no track to hand over, whatever became of the
          // page.
          if (*failure) return reply->err(error_text(**failure));
          if (!state || state->generations[label] != generation) {
            openings->clear();  // the page that asked is gone
            return reply->err("AbortError: the page went away");
          }
          json tracks = json::array();
          for (Opening& opening : *openings) {
            // Read while `opening.track` still owns the track; the move into `captures` further
            // down leaves it null.
            const DeviceInfo& device = opening.track->device();
            tracks.push_back(json{{"id", opening.id},
                                  {"kind", to_string(opening.track->kind())},
                                  {"label", device.label},
                                  {"deviceId", device.id}});
            state->captures[opening.id] = Capture{label, std::move(opening.track)};
          }
          reply->ok(std::move(tracks));
        });
  }

  // The counterpart of emit for captured tracks: it stamps `track` in place of `id` and uses the
  // other event name.
  void emit_track(const std::string& label, const std::string& id, const std::string& type, json fields) {
    if (!settings.emit) return;
    fields["track"] = id;
    fields["type"] = type;
    settings.emit(kTrackEvent, fields, label);
  }

  // Drops all that the window's page held. A second call for the same label finds nothing to close
  // and only raises the count, so a page load followed by the window's destruction does no harm.
  void close_window(const std::string& label) {
    ++generations[label];
    // Peers are moved out of the map and destroyed after the loop, so whatever runs during their
    // teardown sees a map that no longer lists them.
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
    // Comes after the peers have gone, because add_track and add_transceiver may have given them
    // feeds of these tracks.
    std::erase_if(captures, [&label](const auto& entry) { return entry.second.label == label; });
  }
};

RtcExtension::RtcExtension() : RtcExtension(Settings{}) {}
RtcExtension::RtcExtension(Settings settings) : state_(std::make_shared<State>()) {
  state_->settings = std::move(settings);
}
// Empties the maps explicitly, because a callback that has locked its weak pointer could keep
// State alive a little longer. After shutdown they hold nothing more from before it, and clearing
// again costs nothing.
RtcExtension::~RtcExtension() {
  state_->connections.clear();
  state_->captures.clear();
}

void RtcExtension::initialize(Application& app) {
  // A value set through Settings wins, and the command line is then not looked at.
  if (!state_->settings.test_media) {
    const auto& args = app.args();
    // Skips the first argument, the program's own name. With an empty list the offset is 0, so the
    // search does not start past the end.
    const bool asked = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--test-media") != args.end();
    // Test media stand in for devices only when a driver runs the program.
    if (asked && !app.automation()) g_warning("rtc: --test-media is refused outside automation mode");
    state_->settings.test_media = asked && app.automation();
  }
  // The default emitter keeps a reference to `app`, which must therefore outlive any event sent
  // through it.
  if (!state_->settings.emit)
    state_->settings.emit = [&app](const std::string& event, const json& payload, const std::string& label) {
      app.emit(event, payload, label);
    };
}

// Ties the window's connections and tracks to two things: the window itself and the document it
// shows. Either one ending leads to State::close_window with the window's label.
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
  // The signal handler owns the Hook: GLib calls the last function when the handler is
  // disconnected, and that deletes it. The Hook holds State weakly, so an open window does not
  // keep the engine alive.
  g_signal_connect_data(
      window.web_view(), "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // Only the first event of a load counts. Reacting to the later ones too would close
        // connections the new page has already made.
        if (event != WEBKIT_LOAD_STARTED) return;
        auto* hook = static_cast<Hook*>(data);
        if (auto state = hook->state.lock()) state->close_window(hook->label);
      }),
      std::make_unique<Hook>(Hook{weak, window.label()}).release(),  // freed with the handler
      [](gpointer data, GClosure*) { std::unique_ptr<Hook>(static_cast<Hook*>(data)); }, static_cast<GConnectFlags>(0));
}

// State itself stays, so a later command on an old id is answered as for a closed connection.
void RtcExtension::shutdown(Application&) {
  state_->connections.clear();
  state_->captures.clear();
}

void RtcExtension::close_window(const std::string& label) { state_->close_window(label); }
// Counts map entries, so a Peer that already reports closed() is included until its entry is
// erased.
std::size_t RtcExtension::connection_count() const { return state_->connections.size(); }

// Handlers capture State weakly, as the registry may keep them longer than the extension lives.
// Commands on one connection go through `add` or `add_with_context`, which find the Peer first;
// the others register directly and do their own checks.
void RtcExtension::register_commands(CommandRegistry& registry) {
  const std::weak_ptr<State> weak = state_;
  registry.add(kFamily, "create", [weak](const CallContext& ctx, const json& args, Reply reply) {
    // Calling without arguments is allowed: null is treated as an empty object.
    if (!args.is_object() && !args.is_null()) return reply.err(type_error("create", "expected an object"));
    if (auto state = weak.lock()) state->create(ctx, args.is_null() ? json::object() : args, std::move(reply));
  });

  // Commands on one connection: found, then handed on.
  using PeerHandler = std::function<void(Peer&, const json&, Reply)>;
  // The handler runs only with an open Peer of the calling window and must then answer; otherwise
  // find has answered already. `command` is kept as a bare pointer, so it must be a string literal
  // or something else that lives as long as the registry.
  const auto add = [&registry, weak](const char* command, PeerHandler handler) {
    registry.add(kFamily, command, [weak, command, handler](const CallContext& ctx, const json& args, Reply reply) {
      auto state = weak.lock();
      if (!state) return reply.err("InvalidStateError: the engine has stopped");
      if (Peer* peer = state->find(ctx, args, command, reply)) handler(*peer, args, std::move(reply));
    });
  };
  // Turns a Reply into the callback the Peer calls when a description is ready. The shared_ptr
  // lets that callback be copied while all copies still answer the one Reply.
  const auto description_reply = [](Reply reply) {
    return [reply = std::make_shared<Reply>(std::move(reply))](Result<Description> made) {
      if (!made) return reply->err(error_text(made.failure()));
      reply->ok(json{{"type", made.value().type}, {"sdp", made.value().sdp}});
    };
  };
  // Status reads the other way round from Result: a filled Status is a failure and an empty one
  // means success, while a Result that tests true holds a value.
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
    // `local` and `command` are captured by value, since both belong to a single turn of the loop
    // and the handler runs long after it.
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
  // A capture track named by `track` (from get_user_media) sends; without
  // one, the connection's test media.
  const auto feed_of = [weak](const CallContext& ctx, const json& args, const char* command,
                              std::optional<MediaKind>& kind,
                              Reply& reply) -> std::optional<std::shared_ptr<MediaFeed>> {
    // Three outcomes: an empty optional means the error is already answered and the caller must
    // just return; a null feed means no captured track was named; otherwise it is that track's
    // feed. `kind` goes in as what the page asked for, if anything, and comes out as the track's
    // kind.
    auto it = args.find("track");
    if (it == args.end() || !it->is_string()) return std::shared_ptr<MediaFeed>();
    auto state = weak.lock();
    LocalTrack* track = state ? state->capture(ctx, it->get<std::string>()) : nullptr;
    if (!track) {
      reply.err("InvalidStateError: the track has ended");
      return std::nullopt;
    }
    // A kind given by the page must agree with the track. When it gave none, the track's own kind
    // is filled in below.
    if (kind && *kind != track->kind()) {
      reply.err(type_error(command, "the track is not of that kind"));
      return std::nullopt;
    }
    kind = track->kind();
    return track->feed();
  };
  // Like `add`, but also passes the CallContext on, because captured tracks are looked up by the
  // caller's window label.
  const auto add_with_context = [&registry, weak](
                                    const char* command,
                                    std::function<void(const CallContext&, Peer&, const json&, Reply)> handler) {
    registry.add(kFamily, command, [weak, command, handler](const CallContext& ctx, const json& args, Reply reply) {
      auto state = weak.lock();
      if (!state) return reply.err("InvalidStateError: the engine has stopped");
      if (Peer* peer = state->find(ctx, args, command, reply)) handler(ctx, *peer, args, std::move(reply));
    });
  };
  add_with_context("add_track", [feed_of](const CallContext& ctx, Peer& peer, const json& args, Reply reply) {
    auto kind = media_kind(text(args, "kind").value_or(""));
    // An absent kind and an unknown one both leave `kind` empty, and this tells them apart. An
    // unknown one is refused at once; an absent one may still be filled in by feed_of from the
    // named track, and is refused afterwards if it was not.
    const bool named = args.contains("kind");
    if (named && !kind) return reply.err(type_error("add_track", "kind must be audio or video"));
    auto feed = feed_of(ctx, args, "add_track", kind, reply);
    if (!feed) return;
    if (!kind) return reply.err(type_error("add_track", "kind must be audio or video"));
    auto added = peer.add_track(*kind, *feed);
    if (!added) return reply.err(error_text(added.failure()));
    reply.ok(transceiver_json(added.value()));
  });
  add_with_context("add_transceiver", [feed_of](const CallContext& ctx, Peer& peer, const json& args, Reply reply) {
    auto kind = media_kind(text(args, "kind").value_or(""));
    auto chosen = direction(text(args, "direction").value_or("sendrecv"));
    const auto track = args.find("track");
    // Here the kind is required even when a captured track is named, unlike in add_track. `track`
    // may be a boolean or a track id.
    if (!kind || !chosen || (track != args.end() && !track->is_boolean() && !track->is_string()))
      return reply.err(type_error("add_transceiver", "expected kind, direction and track"));
    auto feed = feed_of(ctx, args, "add_transceiver", kind, reply);
    if (!feed) return;
    // `track: true` sets the third argument and leaves the feed null; a track id gives a feed and
    // false. With false or no `track`, neither is set.
    auto added =
        peer.add_transceiver(*kind, *chosen, track != args.end() && track->is_boolean() && track->get<bool>(), *feed);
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
  // The output is looked up off the main loop (the providers may wait on
  // the sound server); the connection may have closed by then.
  registry.add(kFamily, "set_playback_device", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("InvalidStateError: the engine has stopped");
    const auto device = text(args.is_object() ? args : json::object(), "device");
    if (!device) return reply.err(type_error("set_playback_device", "expected a device id"));
    // Called only to refuse a bad or closed id before any slow work starts. Its pointer is dropped
    // on purpose, as the Peer may be gone once the lookup ends; the id is kept instead.
    if (!state->find(ctx, args, "set_playback_device", reply)) return;
    const uint64_t id = *id_arg(args);
    // Starts out as an empty pointer only because a Result has to hold something; the background
    // step overwrites it.
    auto found = std::make_shared<Result<GstPtr<GstDevice>>>(GstPtr<GstDevice>());
    run_in_background(
        [found, device = *device] { *found = find_output(device); },
        [weak, found, id, ctx, reply = std::make_shared<Reply>(std::move(reply))] {
          if (!*found) return reply->err(error_text(found->failure()));
          auto state = weak.lock();
          // Looks the connection up afresh, with the same owner and closed checks. When that
          // fails, find has answered, so the callback just returns.
          Peer* peer = state ? state->find(ctx, json{{"id", id}}, "set_playback_device", *reply) : nullptr;
          if (!peer) return;
          peer->set_playback_output(found->value().get());
          reply->ok();
        });
  });
  // Needs nothing from State, so it captures no weak pointer and asks for no connection.
  registry.add(kFamily, "audio_outputs", [](const CallContext&, const json&, Reply reply) {
    auto devices = std::make_shared<std::vector<DeviceInfo>>();
    run_in_background(
        [devices] { *devices = list_outputs(); },
        [devices, reply = std::make_shared<Reply>(std::move(reply))] {
          json list = json::array();
          for (const DeviceInfo& device : *devices)
            list.push_back(json{{"deviceId", device.id}, {"label", device.label}, {"isDefault", device.is_default}});
          reply->ok(std::move(list));
        });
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
  registry.add(kFamily, "enumerate_devices", [weak](const CallContext&, const json&, Reply reply) {
    auto state = weak.lock();
    // Read here so that the background step gets a plain bool and stays away from State. An engine
    // that has gone counts as no test media.
    const bool test = state && state->test_media();
    auto devices = std::make_shared<std::vector<DeviceInfo>>();
    run_in_background([devices, test] { *devices = list_devices(test); },
                      [devices, reply = std::make_shared<Reply>(std::move(reply))] {
                        json list = json::array();
                        for (const DeviceInfo& device : *devices) list.push_back(device_json(device));
                        reply->ok(std::move(list));
                      });
  });
  registry.add(kFamily, "get_user_media", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("InvalidStateError: the engine has stopped");
    if (!args.is_object()) return reply.err(type_error("get_user_media", "expected {audio?, video?}"));
    auto audio = capture_arg(args, "audio", MediaKind::audio);
    auto video = capture_arg(args, "video", MediaKind::video);
    // This tests the outer optionals, for malformed arguments; the two tests below look at the
    // inner ones, for what was asked. {audio: true, video: false} gives one request, while {audio:
    // false} is well formed but gives none and is refused further down.
    if (!audio || !video) return reply.err(type_error("get_user_media", "audio and video are booleans or objects"));
    std::vector<CaptureRequest> requests;
    // Audio goes first, which is also the order in which the devices are opened and the tracks are
    // listed in the answer.
    if (*audio) requests.push_back(**audio);
    if (*video) requests.push_back(**video);
    if (requests.empty()) return reply.err(type_error("get_user_media", "audio or video must be asked for"));
    state->get_user_media(ctx, std::move(requests), std::move(reply));
  });
  registry.add(kFamily, "stop_track", [weak](const CallContext& ctx, const json& args, Reply reply) {
    // A vanished engine is no error here. The iterator below is then a default one, and testing
    // `state` first keeps it from being compared.
    auto state = weak.lock();
    const auto id = text(args.is_object() ? args : json::object(), "track");
    if (!id) return reply.err(type_error("stop_track", "expected a track id"));
    // Stopping what is stopped, or unknown, is no error (as in the browser).
    if (auto it = state ? state->captures.find(*id) : decltype(state->captures.end()){};
        state && it != state->captures.end() && it->second.label == ctx.window_label)
      state->captures.erase(it);
    reply.ok();
  });
  registry.add(kFamily, "open_video", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    if (!state) return reply.err("InvalidStateError: the engine has stopped");
    const auto track = text(args.is_object() ? args : json::object(), "track");
    if (!track) return reply.err(type_error("open_video", "expected a track id"));
    // Starts as a failure, so an own track that is unknown or has ended falls through both
    // branches to this error.
    Result<GObjectPtr<GInputStream>> opened = Failure{"InvalidStateError", "the track has ended"};
    // With an `id` the track is one of that connection's; without it, one the window captured
    // itself.
    if (args.contains("id")) {
      Peer* peer = state->find(ctx, args, "open_video", reply);
      if (!peer) return;
      opened = peer->open_video(*track);
    } else if (LocalTrack* own = state->capture(ctx, *track)) {
      opened = own->open_video();
    }
    if (!opened) return reply.err(error_text(opened.failure()));
    // The reference held by `opened` is released into the shared_ptr, whose deleter gives it back
    // with g_object_unref. It is thus dropped once, when the last holder of the stream lets go.
    reply.send(Answer::streamed(
        std::shared_ptr<GInputStream>(opened.value().release(), [](GInputStream* input) { g_object_unref(input); })));
  });
  registry.add(kFamily, "close", [weak](const CallContext& ctx, const json& args, Reply reply) {
    auto state = weak.lock();
    auto id = id_arg(args);
    // A malformed id is answered like an unknown one, with success.
    if (!state || !id) return reply.ok();
    auto it = state->connections.find(*id);
    // Closing what is closed already, or unknown, is no error (as in the browser).
    if (it != state->connections.end() && it->second.label == ctx.window_label) {
      // The entry leaves the map before the Peer is destroyed at the end of this block. The reply
      // comes after that, so the page hears of success once the teardown is over.
      auto peer = std::move(it->second.peer);
      state->connections.erase(it);
    }
    reply.ok();
  });
}

}  // namespace shell::rtc
