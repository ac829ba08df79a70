// The one place where server pushes enter the areas: a table from push
// type to the area's entry point. Types the root does not handle are left
// to the areas that subscribe to them on their own.
import { readId, readText, readTimeOrNull } from "../../server/jsonRead";
import { normalizeMessage, normalizeUser } from "../../server/records";
import type { PushFrame, RpcPushType } from "../../server/rpcCatalogue";
import type { AppContext } from "../appContext";
import { notifyForPush } from "../notifications";
import { showForcedUpdate } from "../updates";
import {
  applyChannelJoined,
  applyChannelRemoved,
  applyMessageNew,
  applyMessageRead,
  loadChannels,
  loadTenants,
} from "../workspaces";
import { CONTACTS_CHANGED_EVENT, dispatchPageEvent } from "./pageEvents";
import { replaceUserUnlessSame, storeUserJson } from "./userRecord";

type Route<K extends RpcPushType> = (app: AppContext, frame: PushFrame<K>) => void;
type Routes = { [K in RpcPushType]?: Route<K> };

function notify(app: AppContext, frame: PushFrame): void {
  notifyForPush(app, frame).catch((error: unknown) => console.error("[Notify] failed:", error));
}

const reloadChannels = (app: AppContext) => void loadChannels(app);
const reloadTenants = (app: AppContext) => void loadTenants(app);

/** By push type, in the order the root looks at them ("call.*" goes to the call controller first). */
export const PUSH_ROUTES: Routes = {
  upgrade_required: (app, { payload }) => {
    app.services.realtime.markUpgradeRequired();
    showForcedUpdate(app, readText(payload.latest_version) || undefined, readText(payload.update_url) || undefined);
  },
  "phone.verified": (app, { payload }) => {
    const user = app.stores.session.get().user;
    if (user === null) return;
    app.stores.session.update({
      user: {
        ...user,
        phone_number: readText(payload.phone_number),
        phone_verified_at: readTimeOrNull(payload.phone_verified_at) ?? new Date().toISOString(),
      },
    });
  },
  "open_chat.banner": notify,
  "message.new": (app, frame) => {
    // An own file message whose answer never came (a dropped socket, a
    // restart) is done once the server pushes it: its card goes first.
    const message = normalizeMessage(frame.payload.message);
    if (message !== null) app.seams.completeSendFromPush(message);
    notify(app, frame);
    applyMessageNew(app, frame.payload);
  },
  "message.deleted": (app, { payload }) => {
    const messageId = readId(payload.message_id);
    const deleted = messageId === null ? Promise.resolve() : app.services.cache.deleteCachedMessage(messageId);
    void deleted.catch(() => {}).then(() => loadChannels(app));
  },
  "message.read": (app, { payload }) => applyMessageRead(app, payload),
  "channel.joined": (app, { payload }) => applyChannelJoined(app, payload),
  "channel.updated": reloadChannels,
  "channel.member_added": reloadChannels,
  "channel.member_joined": reloadChannels,
  "channel.member_updated": reloadChannels,
  "channel.removed": (app, { payload }) => applyChannelRemoved(app, payload),
  "user.updated": (app, { payload }) => {
    const user = normalizeUser(payload.user);
    if (user === null) return;
    if (user.id !== app.stores.session.get().user?.id) return reloadChannels(app);
    replaceUserUnlessSame(app, user);
    storeUserJson(user);
  },
  "board.comment.created": notify,
  "board.article.created": notify,
  "friend.added": () => dispatchPageEvent(CONTACTS_CHANGED_EVENT),
  "tenant.member_added": reloadTenants,
  "tenant.deleted": reloadTenants,
  "tenant.updated": reloadTenants,
};

export function dispatchPush(app: AppContext, frame: PushFrame): void {
  if (frame.type.startsWith("call.")) {
    app.seams.handleCallEvent(frame);
    return;
  }
  // The table pairs each type with its own route.
  const route = PUSH_ROUTES[frame.type] as Route<typeof frame.type> | undefined;
  route?.(app, frame);
}
