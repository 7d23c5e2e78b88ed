// The stand-in's preview: polls the status, reloads the scene file after every completed pass, follows
// the host's view and lists the scenes and lights the renderer received.
import * as THREE from 'three';
import { GLTFLoader } from 'three/addons/loaders/GLTFLoader.js';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

const pollMs = 500;
const body = document.body;
const container = document.getElementById('view');

const renderer = new THREE.WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
renderer.setPixelRatio(window.devicePixelRatio);
renderer.setSize(window.innerWidth, window.innerHeight);
container.appendChild(renderer.domElement);

const scene = new THREE.Scene();
scene.background = new THREE.Color(0xdfe3e8);
scene.add(new THREE.HemisphereLight(0xffffff, 0x8a8070, 2.0));
const sun = new THREE.DirectionalLight(0xffffff, 2.0);
sun.position.set(0.4, 1.0, 0.6);
scene.add(sun);

const camera = new THREE.PerspectiveCamera(50, window.innerWidth / window.innerHeight, 0.01, 10000);
camera.position.set(8, 6, 8);
const controls = new OrbitControls(camera, renderer.domElement);

let model = null;          // the scene file's content
const lightMarkers = new THREE.Group();
scene.add(lightMarkers);
let shown = 0;             // the scene number drawn
let loading = false;
let followHost = true;     // the view follows the host's camera until the user picks a scene
let camerasSeen = -1;
let framed = false;

function setView(view) {
  const eye = new THREE.Vector3(...view.eye);
  const target = new THREE.Vector3(...view.target);
  camera.position.copy(eye);
  controls.target.copy(target);
  // The host gives the horizontal field of view; three.js wants the vertical one.
  const horizontal = THREE.MathUtils.degToRad(Math.min(Math.max(view.fov || 50, 5), 170));
  const vertical = 2 * Math.atan(Math.tan(horizontal / 2) / camera.aspect);
  camera.fov = THREE.MathUtils.radToDeg(vertical);
  camera.updateProjectionMatrix();
  controls.update();
}

function frameModel() {
  const box = new THREE.Box3().setFromObject(model);
  if (box.isEmpty()) {
    return;
  }
  const size = box.getSize(new THREE.Vector3()).length();
  const centre = box.getCenter(new THREE.Vector3());
  camera.position.copy(centre).add(new THREE.Vector3(0.8, 0.6, 1.0).normalize().multiplyScalar(size * 1.1));
  controls.target.copy(centre);
  controls.update();
}

function fitDepthRange() {
  if (!model) {
    return;
  }
  const box = new THREE.Box3().setFromObject(model);
  if (box.isEmpty()) {
    return;
  }
  const size = Math.max(box.getSize(new THREE.Vector3()).length(), 1);
  camera.near = size / 2000;
  camera.far = size * 200;
  camera.updateProjectionMatrix();
}

function showLights(lights) {
  lightMarkers.clear();
  for (const light of lights) {
    const marker = new THREE.Mesh(new THREE.SphereGeometry(0.12, 12, 8),
                                  new THREE.MeshBasicMaterial({ color: 0xffc400 }));
    marker.position.set(...light.position);
    marker.name = light.name;
    lightMarkers.add(marker);
    if (light.kind !== 'point') {
      const direction = new THREE.Vector3(...light.direction);
      if (direction.lengthSq() > 0) {
        lightMarkers.add(new THREE.ArrowHelper(direction.normalize(), marker.position, 0.8, 0xffa000));
      }
    }
  }
}

function element(tag, text) {
  const node = document.createElement(tag);
  node.textContent = text;
  return node;
}

function showLists(view) {
  const cameras = document.getElementById('cameras');
  cameras.replaceChildren();
  if (view && (view.camera || view.scenes.length > 0)) {
    const list = element('ul', '');
    if (view.camera) {
      const item = element('li', '');
      const button = element('button', followHost ? 'Host view (following)' : 'Follow the host view');
      button.onclick = () => { followHost = true; camerasSeen = -1; lastView = ''; };
      item.appendChild(button);
      list.appendChild(item);
    }
    for (const entry of view.scenes) {
      const item = element('li', '');
      const button = element('button', entry.name || entry.id);
      button.onclick = () => { followHost = false; lastView = ''; setView(entry.view); };
      item.appendChild(button);
      list.appendChild(item);
    }
    cameras.append(element('div', 'scenes:'), list);
  }
  const lights = document.getElementById('lights');
  lights.replaceChildren();
  if (view && view.lights.length > 0) {
    const list = element('ul', '');
    for (const light of view.lights) {
      list.appendChild(element('li', `${light.name} (${light.kind})`));
    }
    lights.append(element('div', 'lights:'), list);
  }
  if (view && view.lightsError) {
    lights.appendChild(element('div', view.lightsError));
  }
}

let lastView = '';

function applyView(view) {
  const text = JSON.stringify(view);
  if (text === lastView) {
    return;
  }
  lastView = text;
  showLights(view ? view.lights : []);
  showLists(view);
  if (view && view.camera && followHost && view.camerasReceived !== camerasSeen) {
    camerasSeen = view.camerasReceived;
    setView(view.camera);
    framed = true;
  }
}

function loadScene(status) {
  loading = true;
  body.dataset.state = 'loading';
  new GLTFLoader().load(`/scene.glb?scene=${status.scene}`, (gltf) => {
    if (model) {
      scene.remove(model);
    }
    model = gltf.scene;
    scene.add(model);
    fitDepthRange();
    if (!framed) {
      frameModel();
      framed = true;
    }
    applyView(status.view);
    shown = status.scene;
    document.getElementById('nodes').textContent = String(status.nodes);
    document.getElementById('passes').textContent = String(status.passes);
    document.getElementById('status').textContent = `session ${status.session}`;
    loading = false;
    // Ready once the new scene has been drawn.
    requestAnimationFrame(() => {
      fitToWindow();
      renderer.render(scene, camera);
      body.dataset.shown = String(shown);
      body.dataset.nodes = String(status.nodes);
      body.dataset.state = 'ready';
      document.title = `Vexa Render stand-in: scene ${shown}, ${status.nodes} nodes`;
    });
  }, undefined, (error) => {
    loading = false;
    body.dataset.state = 'error';
    document.getElementById('status').textContent = `the scene cannot be loaded: ${error.message || error}`;
  });
}

async function poll() {
  fitToWindow();
  try {
    const response = await fetch('/status.json', { cache: 'no-store' });
    const status = await response.json();
    if (status.scene === 0) {
      body.dataset.state = 'empty';
      document.getElementById('status').textContent = 'no pass completed yet';
      applyView(status.view);
    } else if (status.scene !== shown && !loading) {
      loadScene(status);
    } else if (!loading) {
      applyView(status.view);
    }
  } catch (error) {
    document.getElementById('status').textContent = 'the renderer stand-in does not answer';
  }
  setTimeout(poll, pollMs);
}

// The drawing follows the window's size; snapshots trim their picture to the size noted here.
function fitToWindow() {
  const size = renderer.getSize(new THREE.Vector2());
  if (size.x !== window.innerWidth || size.y !== window.innerHeight) {
    camera.aspect = window.innerWidth / window.innerHeight;
    camera.updateProjectionMatrix();
    renderer.setSize(window.innerWidth, window.innerHeight);
  }
  body.dataset.viewport = `${window.innerWidth}x${window.innerHeight}`;
}
window.addEventListener('resize', fitToWindow);

renderer.setAnimationLoop(() => {
  controls.update();
  renderer.render(scene, camera);
});
poll();
