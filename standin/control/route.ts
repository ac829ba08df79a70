// One route of the control server: the request's JSON body and its address
// in, the JSON answer out (an HttpError for a refused request).
export type ControlRoute = (body: Record<string, unknown>, url: URL) => unknown;
