// Channels and members for tests of the identity display, built through the
// records' own normaliser so every field has its real default. Test-only.
import { normalizeChannel, type Channel } from "../../server/records";

export const ME = "me";

export interface MemberSpec {
  id: string;
  /** The channel nickname. */
  nickname?: string;
  /** The user's own nickname. */
  userNickname?: string;
  avatar?: string;
  userAvatar?: string;
}

export function member(spec: MemberSpec): Record<string, unknown> {
  return {
    user_id: spec.id,
    nickname: spec.nickname ?? "",
    avatar_url: spec.avatar ?? null,
    user: { id: spec.id, nickname: spec.userNickname ?? "", avatar_url: spec.userAvatar ?? null },
  };
}

/** Members named by their user nicknames, with ids from the names. */
export function named(...names: string[]): MemberSpec[] {
  return names.map((name) => ({ id: `u-${name}`, userNickname: name }));
}

export function channel(type: string, fields: Record<string, unknown> = {}, members: MemberSpec[] = []): Channel {
  const built = normalizeChannel({
    id: "c-1",
    type,
    members: [member({ id: ME, userNickname: "Myself" }), ...members.map(member)],
    ...fields,
  });
  if (built === null) throw new Error("the fixture channel did not normalise");
  return built;
}
