// The streaming server's control API, on its own port: the viewer's server tells where in
// /config.json. Bodies go out as plain text, which the API reads as JSON all the same, so a
// cross-origin POST needs no preflight.

export class ControlApi {
  constructor(baseUrl) {
    this.baseUrl = baseUrl.replace(/\/$/, '');
  }

  static async fromConfig() {
    const config = await (await fetch('config.json')).json();
    return { api: new ControlApi(config.controlUrl), config };
  }

  async get(path) {
    return this.reply(await fetch(this.baseUrl + path));
  }

  async post(path, body) {
    const text = typeof body === 'string' ? body : JSON.stringify(body ?? {});
    return this.reply(await fetch(this.baseUrl + path, { method: 'POST', body: text }));
  }

  // The API reports most failures as {"error": ...} with status 200; both kinds become exceptions.
  async reply(response) {
    const text = await response.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {
      throw new Error(`${response.status} ${text.slice(0, 80)}`);
    }
    if (!response.ok || (json && json.error)) throw new Error(json.error || `status ${response.status}`);
    return json;
  }
}
