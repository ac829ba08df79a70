// The people a user may pick in a space, and the rules the pickers apply to
// them: which pass a search, picking and unpicking, the meeting cap and the
// name an untitled group would get.
import { readList } from "../server/jsonRead";
import { normalizeTenantMember, normalizeUser, PERSONAL_TENANT_ID, type User } from "../server/records";
import type { RpcCall } from "../server/rpcCatalogue";
import { joinMemberNames } from "../widgets/channelDisplayName";

/** People in a meeting of the personal space, the user included. */
export const MEETING_MAX_PARTICIPANTS = 10;

/** No space given counts as the personal one. */
export function isPersonalSpace(tenantId: string): boolean {
  return tenantId === "" || tenantId === PERSONAL_TENANT_ID;
}

/** What `createChannel` and `createMeeting` take as the space: an empty text for the personal one. */
export function tenantParam(tenantId: string): string {
  return isPersonalSpace(tenantId) ? "" : tenantId;
}

/** Each person once, in the order first listed: rows are keyed by id. */
function distinct(users: readonly User[]): User[] {
  const seen = new Set<string>();
  return users.filter((user) => !seen.has(user.id) && seen.add(user.id));
}

/**
 * The user's friends in the personal space, the other members that carry a
 * user in a workspace; the user never.
 */
export async function loadCandidates(rpc: RpcCall, myId: string, tenantId: string): Promise<User[]> {
  let users: User[];
  if (isPersonalSpace(tenantId)) {
    const answer = await rpc("getFriends", {});
    users = readList(answer.friends, normalizeUser);
  } else {
    const answer = await rpc("getTenantMembers", { tenant_id: tenantId });
    users = readList(answer.members, normalizeTenantMember)
      .filter((member) => member.user_id !== myId)
      .map((member) => member.user)
      .filter((user): user is User => user !== null);
  }
  return distinct(users.filter((user) => user.id !== myId));
}

function searchKey(text: string): string {
  return text.trim().toLowerCase();
}

/** The dm, group and add-members search: nickname or e-mail address. */
export function filterByNameOrEmail(candidates: readonly User[], text: string): readonly User[] {
  const key = searchKey(text);
  if (key === "") return candidates;
  return candidates.filter(
    (user) =>
      user.nickname.toLowerCase().includes(key) || (user.email !== "" && user.email.toLowerCase().includes(key)),
  );
}

/** The member picker's search: nicknames only, without the excluded people. */
export function filterByNickname(
  candidates: readonly User[],
  text: string,
  excludeIds: readonly string[] = [],
): readonly User[] {
  const key = searchKey(text);
  const excluded = new Set(excludeIds);
  return candidates.filter(
    (user) => !excluded.has(user.id) && (key === "" || user.nickname.toLowerCase().includes(key)),
  );
}

/** Picking a picked person again unpicks them; the rest keep their picking order. */
export function toggleSelection(selected: readonly User[], user: User): User[] {
  return selected.some((picked) => picked.id === user.id)
    ? selected.filter((picked) => picked.id !== user.id)
    : [...selected, user];
}

/** The personal space caps a meeting; a workspace leaves it to the server. */
export function meetingOverCapacity(pickedCount: number, tenantId: string): boolean {
  return isPersonalSpace(tenantId) && pickedCount + 1 > MEETING_MAX_PARTICIPANTS;
}

/** The name a group of these people gets without a name of its own; null when nobody is picked. */
export function untitledGroupPreview(selected: readonly User[]): string | null {
  if (selected.length === 0) return null;
  // The group's name leaves out members without a name, so the preview does too.
  return joinMemberNames(selected.map((user) => user.nickname).filter((name) => name !== ""));
}
