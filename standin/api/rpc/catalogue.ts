// Every method the API stand-in answers. A name not listed here is answered
// with an error at once.
import { accountMethods } from "./account.ts";
import { accountSafetyMethods } from "./accountSafety.ts";
import { accountSlugMethods } from "./accountSlug.ts";
import { boardMethods } from "./boards.ts";
import { callMethods } from "./calls.ts";
import { channelBoardMethods } from "./channelBoards.ts";
import { channelMethods } from "./channels.ts";
import { checklistMethods } from "./checklists.ts";
import type { AsyncRpcHandlers, RpcHandlers } from "./core.ts";
import { friendMethods } from "./friends.ts";
import { inviteMethods } from "./invites.ts";
import { mediaMethods } from "./media.ts";
import { openChatMethods } from "./openChat.ts";
import { meetingMediaMethods } from "./meetingMedia.ts";
import { meetingMethods } from "./meetings.ts";
import { messageMethods } from "./messages.ts";
import { pollMethods } from "./polls.ts";
import { starMethods } from "./stars.ts";
import { stickerMethods } from "./stickers.ts";
import { scheduledMethods } from "./scheduled.ts";
import { safetyMethods } from "./safety.ts";
import { tenantMethods } from "./tenants.ts";
import { userMethods } from "./users.ts";

export const METHODS: RpcHandlers = {
  ...userMethods,
  ...tenantMethods,
  ...channelMethods,
  ...messageMethods,
  ...pollMethods,
  ...inviteMethods,
  ...starMethods,
  ...scheduledMethods,
  ...friendMethods,
  ...channelBoardMethods,
  ...boardMethods,
  ...safetyMethods,
  ...mediaMethods,
  ...checklistMethods,
  ...stickerMethods,
  ...callMethods,
  ...meetingMethods,
  ...openChatMethods,
  ...accountMethods,
  ...accountSafetyMethods,
};

/** The methods whose answer waits on something outside the world. */
export const ASYNC_METHODS: AsyncRpcHandlers = { ...meetingMediaMethods, ...accountSlugMethods };
