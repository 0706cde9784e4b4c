// Keeps the page's files, so that after one visit the page starts without
// the network. Each file comes from the store at once; the network's copy,
// when there is one, replaces it for the next visit.
'use strict';
const store = 'lissajous-@PROJECT_VERSION@';
const files = ['./', './index.html', './index.js', './index.wasm', './manifest.webmanifest', './icon-192.png',
  './icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(store).then((cache) => cache.addAll(files)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name !== store).map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(store).then(async (cache) => {
    // The address's options are the page's, not another file.
    const kept = await cache.match(request, { ignoreSearch: request.mode === 'navigate' });
    const fresh = fetch(request).then((response) => {
      if (response.ok) cache.put(request.mode === 'navigate' ? new URL(request.url).pathname : request,
                                 response.clone());
      return response;
    });
    if (kept) {
      fresh.catch(() => {});
      return kept;
    }
    return fresh;
  }));
});
