// Who a profile shows and how it names them: the official mark, the line
// under the name, and the person a conversation hands over for one of its
// members.
import type { ChannelMember, User } from "../server/records";

/** Bots, accounts the server marks official, and system accounts. */
export function isOfficialPerson(user: User, isBot: boolean): boolean {
  return isBot || user.official || user.provider === "system";
}

/**
 * The line under the name: "Official account" for an official person (with
 * the username after it when there is one), else the username, else nothing.
 */
export function usernameLine(user: User, official: boolean, officialText: string): string | null {
  const handle = user.username === "" ? null : `@${user.username}`;
  if (!official) return handle;
  return handle === null ? officialText : `${officialText} · ${handle}`;
}

/**
 * The person a conversation shows for one of its members: the name and
 * picture the member uses in that conversation when set, else the user's own.
 */
export function personOfMember(member: ChannelMember, user: User): User {
  return {
    ...user,
    id: member.user_id,
    nickname: member.nickname !== "" ? member.nickname : user.nickname,
    avatar_url: member.avatar_url !== null && member.avatar_url !== "" ? member.avatar_url : user.avatar_url,
  };
}
