// Which kind of local candidate carries a call's media once it is up
// (host, srflx, prflx or relay), for the one report a call makes.

/** The part of a statistics report this reads: the browser's and the engine's alike. */
interface StatsCollection {
  forEach(visit: (report: unknown) => void): void;
}

export interface StatsSource {
  getStats(): Promise<StatsCollection>;
}

function field(report: unknown, name: string): unknown {
  return typeof report === "object" && report !== null ? (report as Record<string, unknown>)[name] : undefined;
}

/** "" when no succeeded pair is selected or nominated, or the statistics cannot be read. */
export async function selectedCandidateType(connection: StatsSource): Promise<string> {
  const reports: unknown[] = [];
  try {
    (await connection.getStats()).forEach((report) => reports.push(report));
  } catch {
    return "";
  }
  let localId: unknown = undefined;
  for (const report of reports) {
    if (field(report, "type") !== "candidate-pair" || field(report, "state") !== "succeeded") continue;
    if (field(report, "selected") === true || field(report, "nominated") === true)
      localId = field(report, "localCandidateId");
  }
  if (typeof localId !== "string") return "";
  const local = reports.find((report) => field(report, "id") === localId);
  const type = field(local, "candidateType");
  return typeof type === "string" ? type : "";
}
