// The control functions and routes behind accounts: finishing a phone
// verification as the web site's page does once the code was entered, a
// slow address check for one slug, and what the account methods kept
// (reset mails, help requests, feedback, deleted accounts) to read back.
import { HttpError } from "../lib/http.ts";
import type { IsoTime, Uuid } from "../records.ts";
import { accountOf } from "../world/account.ts";
import type { World } from "../world/world.ts";
import type { ControlRoute } from "./route.ts";

/** The number a completed verification records when the test names none. */
export const DEFAULT_VERIFIED_PHONE = "+15555550123";
const PHONE_NUMBER = /^\+[1-9][0-9]{6,14}$/;

export interface AccountRecords {
  reset_mails: { user_id: Uuid; email: string }[];
  phone_help: { user_id: Uuid; reason: string; note: string; stage: string; app_version: string }[];
  feedback: { user_id: Uuid; content: string; app_version: string }[];
  deleted: { user_id: Uuid; email: string; reason: string | null; reason_text: string | null }[];
}

export interface AccountControl {
  /**
   * Completes the ticket's verification with the number: the account's phone
   * is set and its sockets get `phone.verified`. A ticket works once.
   */
  completePhoneTicket(
    ticket: string,
    phoneNumber?: string,
  ): { user_id: Uuid; phone_number: string; phone_verified_at: IsoTime };
  /** `checkTenantSlug` for this slug answers after `delayMs` (0 = at once again). */
  setSlugDelay(slug: string, delayMs: number): void;
  accountRecords(): AccountRecords;
}

type PhonePusher = (userId: Uuid, payload: { phone_number: string; phone_verified_at: IsoTime }) => void;

export function accountControl(world: World, pushPhoneVerified: PhonePusher): AccountControl {
  const state = () => accountOf(world);
  return {
    completePhoneTicket: (ticket, phoneNumber = DEFAULT_VERIFIED_PHONE) => {
      if (!PHONE_NUMBER.test(phoneNumber))
        throw new HttpError(400, "invalid_phone_number", "phone_number must be + and 7 to 15 digits");
      const entry = state().tickets.get(ticket);
      if (entry === undefined) throw new HttpError(404, "unknown_ticket", "no such ticket");
      if (entry.expiresAt <= Date.now()) {
        state().tickets.delete(ticket);
        throw new HttpError(410, "ticket_expired", "the ticket has expired");
      }
      const user = world.users.get(entry.userId);
      if (user === undefined) throw new HttpError(404, "unknown_ticket", "no such ticket");
      for (const other of world.users.values())
        if (other.id !== user.id && other.phone_number === phoneNumber && other.phone_verified_at !== null)
          throw new HttpError(409, "phone_in_use", "the number is verified on another account");
      state().tickets.delete(ticket);
      const verifiedAt = world.now();
      user.phone_number = phoneNumber;
      user.phone_verified_at = verifiedAt;
      pushPhoneVerified(user.id, { phone_number: phoneNumber, phone_verified_at: verifiedAt });
      return { user_id: user.id, phone_number: phoneNumber, phone_verified_at: verifiedAt };
    },
    setSlugDelay: (slug, delayMs) => {
      if (delayMs > 0) state().slugDelays.set(slug.trim(), delayMs);
      else state().slugDelays.delete(slug.trim());
    },
    accountRecords: () => {
      const { resetMails, phoneHelp, feedback, deleted } = state();
      return {
        reset_mails: resetMails.map((mail) => ({ user_id: mail.userId, email: mail.email })),
        phone_help: phoneHelp.map((help) => ({
          user_id: help.userId,
          reason: help.reason,
          note: help.note,
          stage: help.stage,
          app_version: help.appVersion,
        })),
        feedback: feedback.map((entry) => ({
          user_id: entry.userId,
          content: entry.content,
          app_version: entry.appVersion,
        })),
        deleted: deleted.map((entry) => ({
          user_id: entry.userId,
          email: entry.email,
          reason: entry.reason,
          reason_text: entry.reasonText,
        })),
      };
    },
  };
}

function requiredText(body: Record<string, unknown>, key: string): string {
  const value = body[key];
  if (typeof value !== "string" || value === "") throw new HttpError(400, "invalid_request", `${key} is required`);
  return value;
}

export function accountControlRoutes(control: AccountControl): Record<string, ControlRoute> {
  return {
    "POST /account/phone-verify": (body) => {
      const phone = body.phone_number;
      if (phone !== undefined && typeof phone !== "string")
        throw new HttpError(400, "invalid_request", "phone_number must be a text");
      return control.completePhoneTicket(requiredText(body, "ticket"), phone);
    },
    "POST /account/slug-delay": (body) => {
      const delay = body.delay_ms;
      if (typeof delay !== "number" || !Number.isInteger(delay) || delay < 0 || delay > 60_000)
        throw new HttpError(400, "invalid_request", "delay_ms must be a whole number from 0 to 60000");
      control.setSlugDelay(requiredText(body, "slug"), delay);
      return {};
    },
    "GET /account/records": () => control.accountRecords(),
  };
}
